// The commands that the engineering tool writes into the NC test blocks of the user records. One runs at a time, and
// the objects take turns. A command that has to wait stays in its block and is found again.
#pragma once

namespace vrd7::man {

struct nc_list;

// Every cycle of the NC link task, once the table exists: hands the next command to the idle task. During a basis
// initialisation, which keeps that task busy, it executes what it can itself.
void nclink_cmd_tst(nc_list& list);

// In the idle task.
void nclink_cmd_exe(nc_list& list);

} // namespace vrd7::man
