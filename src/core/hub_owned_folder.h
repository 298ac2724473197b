// Folders the hub creates whole in a game or profile folder ("UEVR", "ML-UEVR", ...):
// the hub's only while its marker file lies inside. A new copy is built and checked
// beside the old one and swapped in; the old copy goes only once the new one is in.
#pragma once

#include "core/hub_folder_newer_version.h"
#include "core/hub_folder_record.h"
#include "core/hub_folder_removal.h"
#include "core/hub_folder_swap.h"
#include "core/kept_folder_copy.h"
