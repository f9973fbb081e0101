#pragma once

// An entry is one row of the directory's page, ten columns. Everything that reads or writes an
// entry names its columns from here.
enum EntryColumn : int {
    kNameColumn = 0,  // identifies the entry
    kTitleColumn = 1,
    kEmailColumn = 2,
    kPhoneColumn = 3,
    kMobileColumn = 4,     // set by the request field "gsm"
    kFirstZeroColumn = 5,  // "0" when added through the web; nothing reads it
    kPasswordColumn = 6,
    kNotesColumn = 7,
    kSecondZeroColumn = 8,  // "0" when added through the web; nothing reads it
    kUnusedColumn = 9,      // never written
    kEntryColumnCount = 10,
};
