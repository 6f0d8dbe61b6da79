// Starting the interface modules of the ZWI and simulated drives, in the first basis initialisation.
#pragma once

namespace vrd7::man {

struct nc_list;

// Logs the time-outs that the interface modules have set.
void ZWI_NcCfg_SpecialPar_Info(const nc_list& list);

// A group that cannot be started gives its error to all its drives for good; the other groups go on.
void bring_up_zwi_and_simulation(nc_list& list);

} // namespace vrd7::man
