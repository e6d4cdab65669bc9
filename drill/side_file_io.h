// The side files beside the progress file (tavelko.missed, tavelko.names): read whole, and
// written whole through the same replace as the progress file.
//
// A close has one commit point, the progress file's save: each side file is first written
// beside it as its staged copy (NAME.next), stamped with the progress about to be saved; once the
// progress file is saved, each staged copy takes its side file's place. A side file is taken
// only when its stamp names the progress file as it stands, and a staged copy of that progress
// (a close killed after its commit) is rolled forward at the next start, so a kill at any moment
// leaves the files of one close together. Nothing here reports a failure: a side file never stops
// the drill or changes what it shows.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <string>
#include <string_view>

// Reads the file exeDir + suffix (suffix as for BuildPath, e.g. L"\\tavelko.names") into bytes.
// False when it is missing, cannot be read in full, or is larger than limit bytes.
bool ReadSideFile(const WCHAR* suffix, DWORD limit, std::string& bytes);

// Writes bytes as the file exeDir + suffix: the old file stays until the new one is written
// whole and closed. False when it was not written.
bool WriteSideFile(const WCHAR* suffix, std::string_view bytes);

// Whether a side file's bytes belong to the progress file of stamp save.
using BelongsTo = bool (*)(std::string_view bytes, uint64_t save);

// Reads the side file of the progress file of stamp save: its staged copy when that belongs to
// save (the copy then takes the side file's place), else the side file itself when it belongs
// to save. A staged copy of another progress is removed. False, bytes empty, when neither
// belongs.
bool ReadSideFileOf(const WCHAR* suffix, DWORD limit, uint64_t save, BelongsTo belongs,
                    std::string& bytes);

// Writes bytes as the side file's staged copy, before the progress file is saved. False when it
// was not written.
bool StageSideFile(const WCHAR* suffix, std::string_view bytes);

// After the progress file was saved: the staged copy takes the side file's place and is removed.
// Without a staged copy the side file is removed when removeWithout is set.
void CommitSideFile(const WCHAR* suffix, DWORD limit, bool removeWithout);

// Removes the side file's staged copy: the progress file it was staged for was not saved.
void DropStagedSideFile(const WCHAR* suffix);

// What stands at the side file's name when it is not a regular file ("a folder", "a FIFO or a
// device", "a symbolic link"); null when there is a regular file or nothing.
const char* SideFileIsNotAFile(const WCHAR* suffix);
