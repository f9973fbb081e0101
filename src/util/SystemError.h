#pragma once

#include <QString>

// The system's text for an errno value, in the user's language.
QString SystemErrorText(int error);
