/*
 * Holds the built-in text-to-watts rows for five DataTables and loads them. The DeviceTables
 * constructor only names each table. fill then passes every row of the five arrays to that table's
 * add, in array order, with the pattern as the text and the two numbers as the range. Row order is
 * part of the data: within an array, specific rows come before the general row that would also
 * match their text. The cpu, gfx and other arrays end in a catch-all pattern.
 */
#include "engine/DeviceTables.h"

namespace {

// One row as handed to DataTable::add: a text pattern followed by a low and a high watt figure.
struct Row
{
    // The cpu, gfx and other rows are written with .* and .? wildcards; the monitor and disk rows
    // carry no wildcard characters.
    const char *pattern;
    // Lower end of the range; in every cpu and gfx row it equals high.
    int low;
    // Upper end of the range; the monitor rows widen with size, from 1 to 16 for the smallest
    // class up to 3 to 150 for the largest.
    int high;
};

// Each monitor row is exactly the name of a size class.
const Row monitorRows[] = {
    {"8-10\" monitor", 1, 16},  {"11-14\" monitor", 2, 25}, {"15\" monitor", 2, 30},
    {"17-19\" monitor", 2, 36}, {"21-22\" monitor", 3, 70}, {"23-24\" monitor", 3, 90},
    {"30\" monitor", 3, 150},
};

// The disk table gets this one row, with a range of 1 to 8.
const Row diskRows[] = {
    {"Disk", 1, 8},
};

// Specific models before their family's general row; the last row takes any text.
const Row cpuRows[] = {
    {".*Pentium.?III.*600.*MHz", 19, 19},
    {".*Pentium.?III.*700.*MHz", 21, 21},
    {".*Pentium.?III.*733.*MHz", 22, 22},
    {".*Pentium.?III.*850.*MHz", 25, 25},
    {".*Pentium.?III.*866.*MHz", 26, 26},
    {".*Pentium.?III.*1000.*MHz", 29, 29},
    {".*Pentium.?III.*1266.*MHz", 29, 29},
    {".*Pentium.?III.*866.*MHz", 24, 24},
    {".*Pentium.?4.* 2\\.4.*", 46, 46},
    {".*Pentium.?4.* 2\\.6.*", 46, 46},
    {".*Pentium.?4.* 2\\.8.*", 52, 52},
    {".*Pentium.?4.* 3\\.0.*", 57, 57},
    {".*Pentium.?4.* 3\\.6.*", 60, 60},
    {".*Pentium.?4.* 3\\.8.*", 80, 80},
    {".*Pentium.?4.*", 57, 57},
    {".*Pentium.*D.*3\\..*", 84, 84},
    {".*Pentium.?D.*2\\..*", 61, 61},
    {".*Pentium.?D.*", 73, 73},
    {".*Pentium.?5.*3\\..*", 84, 84},
    {".*Pentium.?5.*2\\..*", 61, 61},
    {".*Pentium.?5.*", 72, 72},
    {".*Itanium.?2.* 1\\.6.*", 79, 79},
    {".*Itanium.?2.* 1\\.5.*", 69, 69},
    {".*Itanium.?2.* 1\\.4.*", 59, 59},
    {".*Itanium.?2.* 1\\.3.*", 65, 65},
    {".*Itanium.?2.* 1\\.0.*", 65, 65},
    {".*Itanium.?2.*", 69, 69},
    {".*Pentium.?M.* 2\\.16.*", 13, 13},
    {".*Pentium.?M.* 2\\.13.*", 13, 13},
    {".*Pentium.?M.* 2\\.1.*", 10, 10},
    {".*Pentium.?M.* 2\\.0.*", 10, 10},
    {".*Pentium.?M.* 1\\.86.*", 13, 13},
    {".*Pentium.?M.* 1\\.8.*", 10, 10},
    {".*Pentium.?M.* 1\\.73.*", 13, 13},
    {".*Pentium.?M.* 1\\.7.*", 10, 10},
    {".*Pentium.?M.* 1\\.6.*", 10, 10},
    {".*Pentium.?M.* 1\\.5.*", 10, 10},
    {".*Pentium.?M.*", 11, 11},
    {".*Core.?Solo.* 1\\.83.*", 17, 17},
    {".*Core.?Solo.* 1\\.66.*", 17, 17},
    {".*Core.?Solo.* 1\\.2.*", 3, 3},
    {".*Core.?Solo.* 1\\.06.*", 3, 3},
    {".*Core.?Solo.*", 10, 10},
    {".*Core.?2.?Extreme.*", 48, 48},
    {".*Core.?2.?Duo.*", 42, 42},
    {".*Core.?Duo.* 2*", 20, 20},
    {".*Core.?Duo.* 1\\.83.*", 20, 20},
    {".*Core.?Duo.* 1\\.66.*", 20, 20},
    {".*Core.?Duo.* 1\\.50.*", 9, 9},
    {".*Core.?Duo.*", 13, 13},
    {".*Celeron.*D.*2\\..*", 48, 48},
    {".*Celeron.*D.*1\\..*", 48, 48},
    {".*Celeron.*D.*", 47, 47},
    {".*Duron.*", 42, 42},
    {".*Sempron.*", 43, 43},
    {".*Athlon.*MP.*", 38, 38},
    {".*Athlon.*64.?FX-53", 57, 57},
    {".*Athlon.*64.?FX-55", 87, 87},
    {".*Athlon.*64.?FX-57", 87, 87},
    {".*Athlon.*64.?FX-62", 81, 81},
    {".*Athlon.*64.?FX.*", 73, 73},
    {".*Athlon.*64.*2800+.*", 62, 62},
    {".*Athlon.*64.*3200+.*", 62, 62},
    {".*Athlon.*64.*3400+.*", 62, 62},
    {".*Athlon.*64.*3500+.*", 46, 46},
    {".*Athlon.*64.*", 59, 59},
    {".*Athlon.*XP.*1900+", 44, 44},
    {".*Athlon.*XP.*2000+", 45, 45},
    {".*Athlon.*XP.*2100+", 46, 46},
    {".*Athlon.*XP.*2200+", 44, 44},
    {".*Athlon.*XP.*2600+.*", 44, 44},
    {".*Athlon.*XP.*3200+.*", 49, 49},
    {".*Athlon.*XP.*", 45, 45},
    {".*Athlon 750 MHz", 49, 49},
    {".*Athlon 800 MHz", 45, 45},
    {".*Athlon 850 MHz", 74, 74},
    {".*Athlon 900 MHz", 50, 50},
    {".*Athlon 950 MHz", 52, 52},
    {".*Athlon 1000 MHz", 54, 54},
    {".*Athlon 1400 MHz", 73, 73},
    {".*Athlon.*", 56, 56},
    {".*Opteron.*EE", 19, 19},
    {".*Opteron.*HE", 35, 35},
    {".*Opteron.*", 58, 58},
    {".*", 45, 45},
};

// Three of these rows are refused by add: an earlier row matches their text.
const Row gfxRows[] = {
    {".*GeForce.*6600.*", 19, 19},
    {".*GeForce.*6800.*GS.*", 20, 20},
    {".*GeForce.*6800.*GT.*", 23, 23},
    {".*GeForce.*6800.*Ultra.*", 29, 29},
    {".*GeForce.*6800.*", 17, 17},
    {".*GeForce.*7300.*GS.*", 9, 9},
    {".*GeForce.*7600.*GS.*", 14, 14},
    {".*GeForce.*7600.*GT.*", 15, 15},
    {".*GeForce.*7800.*GTX.*", 29, 29},
    {".*GeForce.*7800.*GT.*", 20, 20},
    {".*GeForce.*7900.*GT.*", 23, 23},
    {".*GeForce.*7900.*GTX.*", 31, 31},
    {".*GeForce.*FX.*5700.*", 10, 10},
    {".*GeForce.*FX.*5900.*", 20, 20},
    {".*GeForce.*FX.*", 15, 15},
    {".*GeForce.?256.*", 16, 16},
    {".*GeForce.?2.*MX.*", 4, 4},
    {".*GeForce.?2.*GTS.*", 8, 8},
    {".*Geforce.?2.*", 8, 8},
    {".*GeForce.?66.*", 19, 19},
    {".*GeForce.?68.*", 22, 22},
    {".*GeForce.?73.*", 9, 9},
    {".*GeForce.?76.*", 14, 14},
    {".*GeForce.?78.*", 24, 24},
    {".*GeForce.?79.*", 27, 27},
    {".*GeForce.?6.*", 20, 20},
    {".*GeForce.?7.*", 17, 17},
    {".*Radeon.*X1300.*Pro.*", 18, 18},
    {".*Radeon.*X1600.*Pro.*", 24, 24},
    {".*Radeon.*X1600.*XT.*", 24, 24},
    {".*Radeon.*X1800.*GTO.*", 25, 25},
    {".*Radeon.*X1800.*XL.*", 29, 29},
    {".*Radeon.*X1800.*XT.*", 30, 30},
    {".*Radeon.*X1900.*GT.*", 25, 25},
    {".*Radeon.*X1900.*XT.*", 28, 28},
    {".*Radeon.*X1900.*XTX.*", 29, 29},
    {".*Radeon.*X700.*Pro.*", 16, 16},
    {".*Radeon.*X800.*GT.*", 21, 21},
    {".*Radeon.*X800.*GTO.*", 19, 19},
    {".*Radeon.*X800.*Pro.*", 17, 17},
    {".*Radeon.*X800.*XT.*", 18, 18},
    {".*Radeon.*X850.*XT.*", 27, 27},
    {".*Radeon.*9800.*XT.*", 44, 44},
    {".*Radeon.*9800.*Pro.*", 30, 30},
    {".*Radeon.*98.*", 37, 37},
    {".*Radeon.*X1.*", 25, 25},
    {".*Radeon.*X.*", 23, 23},
    {".*Radeon.*", 24, 24},
    {".*", 6, 6},
};

// One row whose .* pattern takes any text, with a range of 3 to 15.
const Row otherRows[] = {
    {".*", 3, 15},
};

// Takes the array by reference so that N is deduced from its size; rows can be added to or removed
// from an array without a separate count to keep in step.
template <std::size_t N> void addRows(DataTable *table, const Row (&rows)[N])
{
    // Rows go in array order, which is the order the specific-before-general rule depends on.
    for (const Row &row : rows)
        table->add(row.pattern, row.low, row.high);
}

} // namespace

// Names only; each table stays empty until fill runs, which the HwInfo constructor does.
DeviceTables::DeviceTables()
{
    monitorTable.setName("monitor");
    diskTable.setName("disk");
    cpuTable.setName("cpu");
    gfxTable.setName("gfx");
    otherTable.setName("other");
}

// Defaulted: the five DataTables are plain members and go with the object.
DeviceTables::~DeviceTables() = default;

// Appends rather than replaces, so calling it a second time adds every row again.
void DeviceTables::fill()
{
    // Each table is filled from its own array only, and no call reads another table, so the order
    // of these five calls does not matter.
    addRows(&monitorTable, monitorRows);
    addRows(&diskTable, diskRows);
    // cpuRows ends with a .* row of 45 watts, placed after every family row.
    addRows(&cpuTable, cpuRows);
    // gfxRows ends with a .* row of 6 watts, placed after every GeForce and Radeon row.
    addRows(&gfxTable, gfxRows);
    addRows(&otherTable, otherRows);
}
