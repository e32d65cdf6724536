/*
 * Zeroes every numeric field and clears every flag of the engine record; the Qt-typed fields and
 * the PC-off controller keep their default state.
 */
#include "engine/EngineData.h"

// So addMySavings starts false, not DefaultAddMySavings.
EngineData::EngineData()
    : mode(0), treesSaved(0.0), oilSaved(0.0), powerSaved(0.0), unoptimisedWatts(0),
      optimisedWatts(0), wattsSaved(0), monitorWatts(0), diskWatts(0), cpuWatts(0), gfxWatts(0),
      otherWatts(0), totalWatts(0), monitorOffTime(0), diskOffTime(0), monitorOffInMinutes(false),
      diskOffInMinutes(false), pcOffInMinutes(false), pcOffOption(0), signedIn(false),
      addMySavings(false), accountRank(0), accountPCCount(0), accountTrees(0.0), accountOil(0.0),
      accountPower(0.0), port(0), lastLocalStats(0.0)
{
}
