// All function blocks of the MC library. <vrd7/block.h> says how they are used.
#pragma once

#include <vrd7/actual_values.h>
#include <vrd7/axis_control.h>
#include <vrd7/axis_errors.h>
#include <vrd7/axis_parameters.h>
#include <vrd7/axis_status.h>
#include <vrd7/brake.h>
#include <vrd7/cam_automat.h>
#include <vrd7/cam_calculation.h>
#include <vrd7/cam_position.h>
#include <vrd7/cam_table.h>
#include <vrd7/coupling.h>
#include <vrd7/cyclic_values.h>
#include <vrd7/digital_io.h>
#include <vrd7/drive_state.h>
#include <vrd7/homing.h>
#include <vrd7/jog.h>
#include <vrd7/move.h>
#include <vrd7/network_coupling.h>
#include <vrd7/par_id.h>
#include <vrd7/parameter_sets.h>
#include <vrd7/setup.h>
#include <vrd7/torque.h>
#include <vrd7/touch_probe.h>
#include <vrd7/trace.h>
#include <vrd7/trigger_stop.h>
