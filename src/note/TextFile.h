// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>

class CNote;

// A note's text file is the note's text byte for byte: CP949 with CR LF line breaks,
// no terminating zero, no byte-order mark, no header.

// The largest text file a note takes in, and the longest note that may take one.
inline constexpr std::size_t kMaxTextFileBytes = 10000;

// The chooser of text files, for opening or for saving, starting in initialFolder; on OK
// the chosen path goes to *path and the result is true.
bool ChooseTextFile(bool open, const QString& initialFolder, QString* path);

// Command 32800: with the user's choice of file (from the note's work folder), LoadTextFile.
void OnLoadText(CNote* note);
// Appends the text of the file at path, up to its first zero byte, to the end of the
// note's text and marks the note modified. A file larger than kMaxTextFileBytes, one that
// cannot be read (no permission, a folder, a broken link, anything but a plain file), or a
// result too long for a note is refused with its message and the note is left as it was.
// True when the text went in.
bool LoadTextFile(CNote* note, const QString& path);

// Command 32801: with the user's choice of file (from the note's work folder), SaveTextFile.
void OnSaveText(CNote* note);
// Writes the note's text to path through the crash-safe save, replacing any old file;
// says so (57385) and writes nothing when the file cannot be made. The note stays
// marked as it was. True when the file was written.
bool SaveTextFile(CNote* note, const QString& path);
