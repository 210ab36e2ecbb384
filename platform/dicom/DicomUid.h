#pragma once
// Unique identifiers (UIDs) for the workstation's DICOM objects: one prefix in, one UID out.
//
// Any thread. Values only: nothing returned refers to storage of the module.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dicom {

// The DICOM library's site root, the organisation root used when the installation names none.
std::string SiteUidRoot();

// Whether `uid` has the form DICOM requires: 1 to 64 characters, components of decimal digits
// joined by single dots, no component empty or with a leading zero (a lone "0" is allowed).
bool IsValidUID(std::string_view uid);

// A new UID that begins with `prefix` followed by a dot and components that make it unique
// (the machine, the process, the time and a counter). Empty when the prefix is not a valid UID
// or leaves too little room within the 64 characters for the unique part.
std::optional<std::string> MakeUID(std::string_view prefix);

} // namespace platform::dicom
