// Every step code of the program, in one place. A command takes its codes from here and
// registers each with its function (register_step refuses a code taken by another function,
// and a code below kFirstFixtureStep that is not declared here). Adding a stepped command:
// add its codes to the enum and to kStepCodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kv {

enum StepCode : uint16_t {
  kStepEditFirst = 1029,        // text editor: the walk
  kStepEditFile = 1030,         // text editor: one file
  kStepCompareFirst = 1031,
  kStepCompareNext = 1032,
  kStepChangeFirst = 1033,      // rename, attributes, date: the walk
  kStepChangeNext = 1034,       // ... one record
  kStepViewFirst = 1035,        // view: the walk
  kStepViewFile = 1036,         // view: one file
  kStepViewCursor = 1037,       // view: the cursor entry
  kStepPackBegin = 1038,
  kStepPackRecord = 1039,
  kStepUnpackCollect = 1040,
  kStepUnpackArchive = 1041,
  kStepUnpackCursor = 1042,
  kStepCopyFirst = 1043,        // copy and move
  kStepCopyNext = 1044,
  kStepAnalyseFirst = 1045,
  kStepAnalyseFile = 1046,
  kStepAnalyseCursor = 1047,
  kStepVerifyFirst = 1048,
  kStepVerifyNext = 1049,
  kStepDeleteFirst = 1050,
  kStepDeleteNext = 1051,
  kStepFinish = 1052,           // double rule and "Cliquez sur 'Annuler' ou appuyez sur <Esc>"
  kStepWaitClose = 1053,        // waits for the cancel flag
  kStepClose = 1054,            // closes the report window and frees what the command held
  kStepListCollect = 1055,      // archive listing
  kStepListArchive = 1056,
  kStepListCursor = 1057,
  kStepSearchFirst = 1058,      // search and replace in files: the walk
  kStepSearchFile = 1059,       // ... one file
  kStepSearchCursor = 1060,     // ... the cursor file
  kStepRepairFirst = 1061,      // partial recovery
  kStepRepairNext = 1062,
  kStepRepairEnd = 1063,
  kStepBinEditFirst = 1064,     // binary editor
  kStepBinEditFile = 1065,
  kStepViewMore = 1066,         // view: the next lines of the file
  kStepAnalyseMore = 1067,      // analysis: the next pieces of the file
};

inline constexpr uint16_t kStepCodes[] = {
    kStepEditFirst,     kStepEditFile,      kStepCompareFirst,  kStepCompareNext,   kStepChangeFirst,
    kStepChangeNext,    kStepViewFirst,     kStepViewFile,      kStepViewCursor,    kStepPackBegin,
    kStepPackRecord,    kStepUnpackCollect, kStepUnpackArchive, kStepUnpackCursor,  kStepCopyFirst,
    kStepCopyNext,      kStepAnalyseFirst,  kStepAnalyseFile,   kStepAnalyseCursor, kStepVerifyFirst,
    kStepVerifyNext,    kStepDeleteFirst,   kStepDeleteNext,    kStepFinish,        kStepWaitClose,
    kStepClose,         kStepListCollect,   kStepListArchive,   kStepListCursor,    kStepSearchFirst,
    kStepSearchFile,    kStepSearchCursor,  kStepRepairFirst,   kStepRepairNext,    kStepRepairEnd,
    kStepBinEditFirst,  kStepBinEditFile,   kStepViewMore,      kStepAnalyseMore,
};

constexpr bool step_codes_distinct() {
  for (std::size_t i = 0; i < std::size(kStepCodes); ++i)
    for (std::size_t j = i + 1; j < std::size(kStepCodes); ++j)
      if (kStepCodes[i] == kStepCodes[j]) return false;
  return true;
}
static_assert(step_codes_distinct(), "two steps share a code");

// Codes from here up are free for the steps of test fixtures.
inline constexpr uint16_t kFirstFixtureStep = 4000;

constexpr bool step_code_declared(uint16_t code) {
  if (code >= kFirstFixtureStep) return true;
  for (uint16_t c : kStepCodes)
    if (c == code) return true;
  return false;
}

}  // namespace kv
