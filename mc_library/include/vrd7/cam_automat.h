// The cam automat of a drive: a state machine in which each state couples the slave to a master through a cam, and up
// to five events a state lead to another. A program describes a whole automat by an AutData.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

inline constexpr u8 autStateCount = 15;
inline constexpr u8 autEventCount = 5;
inline constexpr u8 autRelativeStartCount = 4;

// As a next state it ends the automat; as the actual state it says that none runs.
inline constexpr u8 autEnd = 255;

// The cam indexes that name no entry of the cam table.
inline constexpr u16 autLinearCam = 0xFFFF; // a straight line: the slave factor per master factor
inline constexpr u16 autNoCam = 0xFFFE;     // the state is nothing but its compensation

// The drive has more values of these three than are named here.

enum class AutEventType : u8 {
    none = 0,
    startPosition = 10,    // the master has reached its start position, or a multiple of the interval beyond
    stateEnd = 12,         // at once in state 0
    stateEndBackward = 13, // the master leaves the state through its beginning
    parameter1 = 15,       // the first of the parameters that are named as event sources
    parameter2 = 16,       // further events on those parameters, as the program uses them
    parameter3 = 17,
    parameter4 = 18,
    signal1 = 91,
    signal2 = 92,
    signal3 = 93,
    signal4 = 94,
};

// When the transition follows its event.
enum class AutEventAttribute : u8 { atOnce = 0, atStateEnd = 12 };

// The transition curve with which a state begins.
enum class AutCompensation : u8 {
    none = 0,
    overDistances = 30, // the slave covers its compensation distance while the master covers its own
    toSpeed = 39,       // the slave ramps to the state's ratio of the master's speed
};

struct AutEventData {
    AutEventType Type;
    AutEventAttribute Attribute;
    i32 Action; // bit 0: values that were changed under the parameter lock take effect with this transition
    u8 NextState;
};

// Master values are in the master's units, or in those of the parameter where a MasterParID applies. Slave values are
// in the slave's units.
struct AutStateData {
    u8 Skip;      // 1: the state is not written
    u16 CamIndex; // 0: the state is not used
    i32 MasterFactor;
    i32 SlaveFactor;
    AutCompensation CompMode;
    f32 CompMasterDistance;
    f32 CompSlaveDistance;
    u16 RepeatCountInit;
    u16 RepeatCount;
    f32 EntryDistance; // of the master within the cam
    u16 UseLimits;     // not 0: the next eight limit the compensation
    f32 MinMasterDistance;
    f32 MinSlaveDistance;
    f32 MaxSlaveDistance;
    f32 MinSlaveSpeed;
    f32 MaxSlaveSpeed;
    f32 MaxSlaveAccel1;
    f32 MaxSlaveAccel2;
    f32 JoltTime;      // s
    ParId MasterParID; // the state's own master
    AutEventData Event[autEventCount];
};

struct AutData {
    static constexpr u8 wholeStartPosition = 0x80; // in StartMode: StartPositionWhole counts

    AxisRef Master;
    f32 StartPosition;
    i32 StartPositionWhole; // in the master's drive units
    f32 StartInterval;
    f32 reserved; // must be 0
    f32 RelativeStartPosition[autRelativeStartCount];
    u8 StartState;
    f32 StartDistance; // of the master within the cam of the start state
    u8 StartMode;
    f32 MaxMasterSpeed;
    ParId MasterParID; // none: the master is the position of `Master`
    ParId AdditiveMasterParID;
    ParId AdditiveSlaveParID;
    ParId SlaveFactorParID;
    ParId EventParID[4];
    ParId SlaveLatchParID;
    AutStateData State[autStateCount];
};

// The blocks below write the automat data of a slave, or read what the automat does. Values that the drive has
// already, by the axis' shadow of its automat data, are left out. None of them writes while a gear or a cam couples the
// slave (couplingActive); while the automat blocks run the automat, the values that cannot change then are left out.
// A list that the drive refuses ends the command with invalidInput.

// Writes a data set, or a part of it, in as many lists as it takes. The master of the data set gets its position to
// the slave's drive. A data set written a second time sends only what has changed.
//
// Errors: invalidInput        an input out of range, the reserved field not 0, a value beyond 32 bits
//         invalidDataAddress  no data set
//         invalidAxis         master and slave cannot be linked
//         couplingActive      also: the automat runs with data that another kind of block has written
struct MC_QV_InitAutData_typ {
    In<AxisRef> Slave;
    In<u8> CommonPar;     // 0: the common part, 253: not
    In<u8> StateIndex;    // 0 to 14 this state, 255 all
    In<u8> EventIndex;    // 253 the states without their events, 255 with them; 0 to 4 only this event, 254 all five
    In<u8> StatesPerCall; // at most so many states in one call, when all are written; 0 for no limit
    In<u8> ParLock;       // 0 to 2: not 0 brackets the lists with the lock for a consistent online change
    In<u8> ForceWrite;    // not 0: every value is sent
    In<Addr32<const AutData>> DataAddress;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> common_par;
    Private<u8> state_index;
    Private<u8> event_index;
    Private<u8> states_per_call;
    Private<u8> par_lock;
    Private<bool> force_write;
    Private<AutData> data; // as it was when the command started
    Private<ParId> master_par_id_latched;
    Private<u8> send_idx;
    Private<u8> receive_idx;
    Private<Ticket> send_ticket;
    Private<Ticket> receive_ticket;
    Private<Ticket> master_list_ticket;
    Private<Ticket> list_ticket;
    Private<u8> state;            // the next to be written
    Private<u8> event;            // the next of that state
    Private<bool> common_written; // or not to be written
    Private<bool> reset_due;
    Private<bool> lock_sent;
    Private<u8> states_this_call;
    Private<u16> defaults_listed; // a bit a state: the list under way puts its limits back to the defaults
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_InitAutData(MC_QV_InitAutData_typ* instance);

// Writes the common part: the master and where the automat starts. A master of a period gets a start position that
// lies ahead of it.
//
// Errors: invalidInput  a value beyond 32 bits
//         invalidAxis   master and slave cannot be linked
struct MC_QV_InitAutPar_typ {
    In<AxisRef> Master; // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;
    In<f32> StartPosition;     // master units
    In<f32> StartInterval;     // master units
    In<u8> StartState;         // 0 to 14
    In<f32> CamStartDistance;  // master units
    In<f32> MasterMaxVelocity; // master units/s
    In<ParId> MasterParID;     // none: the master's position; else the parameter, and master values are drive units
    In<ParId> AddMasterParID;  // added to the master position; none for nothing
    In<ParId> AddSlaveParID;   // added to the slave position; none for nothing
    In<ParId> SlaveFactorParID;
    In<ParId> EventParID;
    In<ParId> LatchParID;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched;
    Private<i32> start_position; // master drive units
    Private<u32> start_interval;
    Private<u8> start_state;
    Private<i32> start_distance;
    Private<f32> master_max_speed; // master drive units/s
    Private<ParId> master_par_id_latched;
    Private<ParId> add_master_par_id;
    Private<ParId> add_slave_par_id;
    Private<ParId> slave_factor_par_id;
    Private<ParId> event_par_id;
    Private<ParId> latch_par_id;
    Private<u8> send_idx;
    Private<u8> receive_idx;
    Private<Ticket> send_ticket;
    Private<Ticket> receive_ticket;
    Private<Ticket> master_list_ticket;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitAutPar(MC_QV_InitAutPar_typ* instance);

// Writes one state, without its events. State 0 has nothing but its events.
//
// Errors: invalidInput  ExtendedCompLimits above 1, a value beyond 32 bits
struct MC_QV_InitAutState_typ {
    In<AxisRef> Master; // for the units of the master values; may be null with a MasterParID
    In<AxisRef> Slave;
    In<u8> StateIndex; // 0 to 14
    In<u16> CamIndex;
    In<i32> MasterFactor;
    In<i32> SlaveFactor;
    In<u16> RepeatCountInit; // sent only when not 0
    In<u16> RepeatCount;
    In<AutCompensation> CompMode;
    In<f32> MasterCompDistance; // master units
    In<f32> SlaveCompDistance;  // slave units
    In<u8> ExtendedCompLimits;  // 1: the limits below are sent, 0: not
    In<f32> MinMasterCompDistance;
    In<f32> MinSlaveCompDistance;
    In<f32> MaxSlaveCompDistance;
    In<f32> SlaveMinVelocity; // slave units/s
    In<f32> SlaveMaxVelocity;
    In<f32> SlaveMaxAccel1; // slave units/s^2
    In<f32> SlaveMaxAccel2;
    In<u32> SlaveJoltTime; // goes to the drive as it stands: the four bytes of AutStateData::JoltTime
    In<ParId> MasterParID; // the state's own master; not none: master values are drive units
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> master_latched;
    Private<AxisRef> axis_latched;
    Private<u8> state_index;
    Private<u16> cam_index;
    Private<i32> master_factor;
    Private<i32> slave_factor;
    Private<u16> repeat_count_init;
    Private<u16> repeat_count;
    Private<AutCompensation> comp_mode;
    Private<i32> master_distance; // drive units, as the following
    Private<i32> slave_distance;
    Private<u8> extended_limits;
    Private<i32> min_master_distance;
    Private<i32> min_slave_distance;
    Private<i32> max_slave_distance;
    Private<f32> min_speed;
    Private<f32> max_speed;
    Private<f32> max_accel1;
    Private<f32> max_accel2;
    Private<u32> jolt_time;
    Private<ParId> master_par_id_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> list_ticket;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitAutState(MC_QV_InitAutState_typ* instance);

// Writes one event of one state. It cannot while the automat runs (couplingActive), as the event's type always goes.
// The drive checks the values.
struct MC_QV_InitAutEvent_typ {
    In<AxisRef> Slave;
    In<u8> StateIndex; // 0 to 14
    In<u8> EventIndex; // 0 to 4
    In<AutEventType> EventType;
    In<AutEventAttribute> EventAttribute;
    In<i32> EventAction;
    In<u8> NextState;
    Out<vrd7::Error> ErrorID;
    Private<u8> state_index;
    Private<u8> event_index;
    Private<AutEventType> type;
    Private<AutEventAttribute> attribute;
    Private<i32> action;
    Private<u8> next_state;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> list_ticket;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_InitAutEvent(MC_QV_InitAutEvent_typ* instance);

// Puts the common part or states back to what a drive has when it starts, on the drive and in the axis' shadow.
//
// Errors: invalidInput  a selector out of range, or both 253
//         wrongState    the axis is in a synchronised movement other than a cyclic set-value move
struct MC_QV_ResetAutPar_typ {
    In<AxisRef> Axis;
    In<u8> CommonPar;  // 0: the common part, 253: not
    In<u8> StateIndex; // 0 to 14 this state, 255 all, 253 none
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u8> common_par;
    Private<u8> state_index;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> list_ticket;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_ResetAutPar(MC_QV_ResetAutPar_typ* instance);

// Reads where the automat has set the slave, within the axis' period if it has one. A virtual axis has no such
// parameter (driveError).
struct MC_QV_ReadAutPosition_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<f32> Position; // units; 0 until Done
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> list_ticket;
    Private<i32> value; // drive units, as read
    Private<ParId> par_id_latched;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_error;
};

extern "C" void MC_QV_ReadAutPosition(MC_QV_ReadAutPosition_typ* instance);

// The blocks below run the automat that the blocks above, or MC_QV_AutControl itself, have written: they start,
// restart and end it, halt the slave, set and reset the automat's four signals and its parameter lock, and show what it
// does. While the automat runs under them the slave is in SynchronizedMotion. They do not start an automat whose data
// a coupling has written last (automatNotInitialized).

// Runs the automat of a slave while Enable is TRUE: resets its signals and opens its parameter lock once, then takes
// the edges of its inputs. InitData writes the data set at DataAddress, and gets the master's position to the slave's
// drive; Start and Restart start the automat anew or go on where a halt has left it (a real axis only), Stop halts
// the slave with Deceleration; the edges of the signals set and reset them, and a changed ParLock is written. When
// Enable falls, or an error comes while the automat runs, the slave is halted, and the block waits until it stands.
//
// Errors: invalidAxis           master and slave cannot be linked
//         movementNotAllowed    a coupling holds the slave; the command is not possible in the slave's state; a
//                               Restart of a virtual axis
//         invalidInput          the reserved field not 0, a value beyond 32 bits; the drive refused data
//         driveError            the drive refused a command; the slave is in ErrorStop
//         wrongState            a signal or the lock while a coupling holds the slave
//         simultaneousCommands  edges of commands that exclude each other
//         invalidDataAddress    InitData without a data set
//         abortedByOtherBlock   another movement took the slave; Start or Restart while it stops
//         automatNotInitialized
struct MC_QV_AutControl_typ {
    In<AxisRef> Slave;
    In<u8> ParLock;       // 0 to 2, as for MC_QV_InitAutData
    In<f32> Deceleration; // units/s^2, of every halt
    In<Addr32<const AutData>> DataAddress;
    Out<vrd7::Error> ErrorID;
    Out<u8> ActualStateIndex;
    Out<u8> ActualCamType; // 0: the state couples through no cam of the cam table
    Private<AxisRef> axis_latched;
    Private<u8> par_lock_written;
    Private<Ticket> data_ticket;
    Private<f32> deceleration; // drive units/s^2
    Private<AutData> data;     // as InitData found it
    Private<AxisRef> master_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred_error; // shows once the slave has been halted
    Private<u8> set_mask;
    Private<u8> reset_mask;
    Private<u16> command; // of "Cam automat: Command", 0 for none
    Private<u8> state;    // the next to be written
    Private<u16> status_off;
    Private<Ticket> send_ticket;
    Private<u16> state_off;
    Private<u8> reserved1;
    Private<u16> cam_type_off;
    Private<u8> reserved2;
    Private<Ticket> master_list_ticket;
    Private<u8> send_idx;
    Private<u8> receive_idx;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u8> move_no;
    Private<Ticket> receive_ticket;
    In<bool> Enable;
    In<bool> Signal1;
    In<bool> Signal2;
    In<bool> Signal3;
    In<bool> Signal4;
    In<bool> Start;
    In<bool> Stop;
    In<bool> Restart;
    In<bool> InitData;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Out<bool> DataInitialized;
    Private<bool> active; // the automat runs, by the status last read
    Private<bool> par_lock_due;
    Private<bool> signal_mem[4];
    Private<bool> start_mem;
    Private<bool> start_due;
    Private<bool> stop_mem;
    Private<bool> stop_due;
    Private<bool> restart_mem;
    Private<bool> restart_due;
    Private<bool> init_mem;
    Private<bool> init_due;
    Private<bool> int_error;
    Private<bool> reads_ready;
    Private<bool> int_busy;
};

extern "C" void MC_QV_AutControl(MC_QV_AutControl_typ* instance);

// Commands the automat of a slave while Enable is TRUE, and shows its status: the drive packs that into one value of a
// BIT instance, which all instances of the block on the channel share. The edges of Start, Restart and EndAutomat
// start the automat anew, go on where a halt has left it (from Standstill only) and end it; Stop halts the slave with
// Deceleration, and so does EndAutomat while the automat runs, and Enable falling. SetParLock writes ParLock. Another
// movement of the slave shows as CommandAborted.
//
// Errors: axisChanged           Slave was changed
//         invalidInput          ParLock above 2; the drive refused the BIT instance
//         driveError            the drive refused a command; the slave is in ErrorStop
//         wrongState            the command is not possible in the slave's state
//         simultaneousCommands  edges of commands that exclude each other
//         automatNotInitialized
struct MC_QV_AutCommand_typ {
    In<AxisRef> Slave;
    In<f32> Deceleration; // units/s^2, of every halt
    In<u8> ParLock;       // 0 to 2, taken at the edge of SetParLock
    Out<vrd7::Error> ErrorID;
    Out<u8> ActualStateIndex;
    Out<u16> ActualCamIndex; // of the cam table
    Private<AxisRef> axis_latched;
    Private<bool> start_mem;
    Private<bool> stop_mem;
    Private<bool> restart_mem;
    Private<f32> deceleration; // drive units/s^2
    Private<bool> end_mem;
    Private<bool> set_signal_mem[4];
    Private<bool> reset_signal_mem[4];
    Private<bool> par_lock_mem;
    Private<u8> par_lock;
    Private<bool> int_valid;
    Private<bool> int_busy;
    Private<bool> int_aborted;
    Private<bool> int_error;
    Private<bool> active;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> standby;
    Private<bool> lock_done;
    Private<u8> state_index;
    Private<bool> no_cam;
    Private<u16> cam_index;
    Private<bool> cam_active;
    Private<u8> step;
    Private<bool> latched[13]; // by AutCommandInput
    Private<i16> bit_slot;
    Private<Ticket> list_ticket;
    Private<Ticket> data_ticket;
    Private<u32> packed; // status, state index and cam type, a byte each
    Private<u16> packed_off;
    Private<u8> reserved1[2];
    Private<u16> cam_index_off;
    Private<u8> set_mask;
    Private<u8> reset_mask;
    Private<bool> lock_pending;
    Private<u8> status;
    Private<u8> cam_type;
    Private<u8> move_no;
    Private<bool> starting;              // the list under way starts or restarts the automat
    Private<bool> watching;              // the automat runs under this instance
    Private<vrd7::Error> deferred_error; // shows once the slave has been halted
    In<bool> Enable;
    In<bool> Start;
    In<bool> Stop;
    In<bool> Restart;
    In<bool> EndAutomat;
    In<bool> SetSignal1;
    In<bool> SetSignal2;
    In<bool> SetSignal3;
    In<bool> SetSignal4;
    In<bool> ResetSignal1;
    In<bool> ResetSignal2;
    In<bool> ResetSignal3;
    In<bool> ResetSignal4;
    In<bool> SetParLock;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> AutActive;   // status 3: it runs
    Out<bool> AutStandby;  // status 1: halted, and a Restart goes on from there
    Out<bool> ParLockDone; // until SetParLock falls
    Out<bool> NoCam;       // the automat is not idle, and its state couples through no cam of the cam table
    Out<bool> CamActive;   // the same through a cam of the cam table
};

extern "C" void MC_QV_AutCommand(MC_QV_AutCommand_typ* instance);

// Has the slave's drive compute a compensation gear, as a state of the automat could enter its cam through: over the
// master distance the slave covers the slave distance, from the entrance to the exit gradient and within its limits.
// Result is the quantity that the drive leaves free: a master distance for modes 1 and 2, in the master's units, a
// slave distance for modes 3 and 4. Checks of one drive channel run one after the other.
//
// Mode: 1 and 2 send the slave distance, 1 and 3 and 4 the master distance, and the drive takes the rest as it stands.
//
// Errors: invalidInput               Mode not 1 to 4, a distance beyond 32 bits
//         compensationExceedsLimits  the drive finds no compensation within the limits
//         driveError                 the drive refused a parameter
struct MC_QV_CheckAutCompensation_typ {
    In<AxisRef> Master; // null: master values are in drive units, and so is a master distance in Result
    In<AxisRef> Slave;
    In<i16> Mode;
    In<f32> MasterMaxVelocity;  // master units/s
    In<f32> MasterCompDistance; // master units
    In<f32> SlaveCompDistance;  // slave units
    In<i32> EntranceGradient;   // the slave's speed over the master's as it enters; 65536 is a ratio of 1
    In<i32> ExitGradient;       // the same as it leaves
    In<f32> SlaveMaxVelocity;   // slave units/s; below 0.5 drive units/s: the axis' speed limit
    In<f32> SlaveMinVelocity;   // slave units/s
    In<f32> SlaveMaxAccel1;     // slave units/s²; below 0.1 drive units/s²: the axis' acceleration limit
    In<f32> SlaveMaxAccel2;     // the same, for the second phase
    Out<vrd7::Error> ErrorID;
    Out<f32> Result;                       // master or slave units, by Mode
    Private<AxisRef> units_master_latched; // only its units count, so its drive is not watched
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<bool> int_done;
    Private<bool> int_busy;
    Private<bool> int_error;
    Private<f32> master_max_speed; // master drive units/s once converted
    Private<f32> master_comp_distance;
    Private<f32> slave_comp_distance;
    Private<i32> entrance_gradient;
    Private<i32> exit_gradient;
    Private<f32> slave_max_speed; // slave drive units/s once converted
    Private<f32> slave_min_speed;
    Private<f32> slave_max_accel1; // slave drive units/s² once converted
    Private<f32> slave_max_accel2;
    Private<u16> mode;
    Private<vrd7::Error> int_ErrorID;
    Private<f32> int_result;
    Private<Ticket> list_ticket;
    Private<Ticket> comp_ticket; // the compensation checks of the slave's channel
    Private<i16> curve_slot;
    Private<f32> raw_result;      // drive units, as read
    Private<i32> master_distance; // drive units
    Private<i32> slave_distance;
    Private<u8> step;
    Private<u8> comp_status; // as read
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_CheckAutCompensation(MC_QV_CheckAutCompensation_typ* instance);

} // namespace vrd7
