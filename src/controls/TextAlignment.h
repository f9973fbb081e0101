#pragma once

// Horizontal placement of a control's text; the values are the ones stored in settings texts.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Vertical placement of a control's text; the values are the ones stored in settings texts.
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
