// Whether a removal's outcome says exactly what the disk shows afterwards, from looks at the
// disk taken before the hub's install, just before the removal and after it.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/removal_outcome.h"

namespace hub::test {

// Every file's bytes and every folder ("<dir>") under the places, by absolute path.
using DiskLook = std::map<std::string, std::string>;
DiskLook look_at_disk(const std::vector<std::filesystem::path>& places);

// Each way the outcome and the disk disagree (none when they agree): a removed path still
// there; a put-back path not holding what it held `before_install`; a kept path missing or not
// holding what it held `before_removal`; a held copy missing; a failed path ("<path> (<error>)")
// gone; a file holding other bytes than before the removal that is not put back; a file of
// `before_removal` gone that no removed path names (itself or a folder above it), but for a
// restore point's own files.
std::vector<std::string> outcome_disagreements(const RemovalOutcome& outcome, const DiskLook& before_install,
                                               const DiskLook& before_removal, const DiskLook& after);

}  // namespace hub::test
