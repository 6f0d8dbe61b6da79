/*
 * Runs NetCyc in a kernel task that is driven by the microsecond I/O system. In each round the
 * start callback fetches the input images and wakes the task, which copies the inputs, calls the
 * NetCyc functions and waits for the output callback before it writes the frames. `outputs_ready`
 * reports to the system whether the round is finished. Installation builds this chain from the
 * semaphores up and activates the notification only when the task exists.
 */
#include "nc_manager/net_cyc/microsecond_task.h"

#include "nc_manager/net_cyc/stream.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/transfer/parallel_cam.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr const char* consumer_name = "Vrd7SiosImg";
constexpr kx::Priority above_first_task_class = 4;

i32 NcNetCyc_SIOS_StartCB(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    list.sios.input_images = list.os_fn._imgConsumerAct(list.sios.consumer);
    // Images and flag must be settled before the semaphore is released. Were the flag cleared
    // afterwards, the task could already have finished, and its report would be lost.
    publish(list.sios.outputs_ready, false);
    RtkReleaseSemaphore(list.sios.start_semaphore);
    return 1;
}

i32 NcNetCyc_SIOS_ReadyCB(void* list)
{
    return observe(static_cast<nc_list*>(list)->sios.outputs_ready);
}

i32 NcNetCyc_SIOS_RelOutCB(void* list)
{
    return RtkReleaseSemaphore(static_cast<nc_list*>(list)->sios.output_semaphore) == kx::ok;
}

template <typename Copy>
void for_each_copied_channel(nc_list& list, Copy copy)
{
    // Inputs and outputs pass through the same filter: modules without an input image and channels
    // that are not enabled are left out in both directions.
    for (nc_mod& mod : list.modules()) {
        if (observe(mod.plk.node_info.inputImage) == 0)
            continue;
        for (const nc_chan_blk& chan : mod.channels) {
            if (chan.enabled)
                copy(mod.plk.node_info, mod.cyc[chan.channel]);
        }
    }
}

template <typename Byte>
std::span<Byte> area_in(Byte* frame, frame_area area)
{
    // The offset counts from the start of the frame: offset 8 with length 6 gives bytes 8 to 13.
    return {frame + area.offset, area.length};
}

void copy_inputs(nc_list& list)
{
    for_each_copied_channel(list, [images = list.sios.input_images](const pl::NodeInfo& node, cyc_par_chan& chan) {
        // The node's frame lies at an offset inside its image, and the areas of the channel are
        // counted from there.
        const u8* const frame = images[node.inputImage] + node.inputOffset;
        copyBytes(mutableBytesOf(chan.in.response), area_in(frame, chan.frame.response));
        copyBytes(mutableBytesOf(chan.in.status), area_in(frame, chan.frame.status));
    });
}

void copy_outputs(nc_list& list)
{
    // Taken once for the frames of all modules, and held until the last of them is written.
    list.os_fn._siosTakeDataTypeMutex();
    for_each_copied_channel(list, [](const pl::NodeInfo& node, const cyc_par_chan& chan) {
        copyBytes(area_in(node.outputFrame.get(), chan.frame.request), bytesOf(chan.out.request));
    });
    list.os_fn._siosReleaseDataTypeMutex();
}

void wait_for(kx::Ident semaphore)
{
    // Returns only with the semaphore in hand, so the steps of a round keep their order even if an
    // attempt fails. The sleep keeps a lasting failure from turning into a busy loop at this
    // task's high priority.
    while (RtkAcquireSemaphore(semaphore, kx::waitForever) != kx::ok)
        RtkSleepTaskUsec(kx::tickMicroseconds);
}

[[noreturn]] void run_microsecond_task(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    for (;;) {
        wait_for(list.sios.start_semaphore);
        copy_inputs(list);
        NcNetCyc_Global_Funct(list, microsecond_io_handler);
        // The results are ready by now, but the frames must not be written before the system
        // releases the outputs.
        wait_for(list.sios.output_semaphore);
        copy_outputs(list);
        publish(list.sios.outputs_ready, true);
        // The cam transfer comes after the report, so that its duration does not delay the outputs
        // of this round.
        if (list.parallel_cam.has_task())
            transfer_cam_parallel_control(list);
    }
}

bool create_semaphore(const char* name, kx::Ident& semaphore)
{
    const kx::Status status = RtkCreateSemaphoreEx(name, false, &semaphore);
    if (status != kx::ok)
        log_error(status, "Create %s", name);
    return status == kx::ok;
}

bool subscribe(nc_list& list)
{
    // The consumer has to exist before the notification, because the start callback uses it to
    // fetch the images.
    list.sios.consumer = list.os_fn._imgConsumerAlloc(consumer_name);
    if (list.sios.consumer == 0) {
        log_error(0, "ImgConsumerAlloc returned NULL");
        return false;
    }
    const kx::Status status = list.os_fn._siosSubscribeNotification(
        consumer_name, kx::notifyEveryTick, NcNetCyc_SIOS_StartCB, NcNetCyc_SIOS_ReadyCB, NcNetCyc_SIOS_RelOutCB, &list,
        &list.sios.notification);
    if (status != kx::ok)
        log_error(status, "SiosSubscribeNotification error");
    return status == kx::ok;
}

bool create_task(nc_list& list)
{
    const std::optional<kx::Priority> priority = cyclic_priority_of(list.os_fn, 1);
    // Without a priority for task class 1 no task is created and the installation fails. If that
    // class has 230, for instance, the task gets 234.
    return priority &&
           create_kernel_task(list.sios.task, *priority + above_first_task_class, run_microsecond_task, &list);
}

bool activate(nc_list& list)
{
    // No round is open yet, so a ready callback that comes before the first start is answered with
    // true.
    publish(list.sios.outputs_ready, true);
    const kx::Status status = list.os_fn._siosActivateNotification(list.sios.notification);
    if (status != kx::ok)
        log_error(status, "SiosActivateNotification error");
    return status == kx::ok;
}

} // namespace

bool NcNetCyc_SIOS_GetArFunct(nc_list& list)
{
    constexpr if_missing silent = if_missing::silent;
    os_fn& os = list.os_fn;
    // Binding ends at the first function that is not found, and the system then counts as
    // unavailable. Nothing is logged, since decide_microsecond_io accepts that case.
    return VRD7_BIND_KX(os, _siosGetTickUsec, silent) && VRD7_BIND_KX(os, _siosTakeDataTypeMutex, silent) &&
           VRD7_BIND_KX(os, _siosReleaseDataTypeMutex, silent) && VRD7_BIND_KX(os, _siosCheckCycleTimeOn, silent) &&
           VRD7_BIND_KX(os, _siosActivateNotification, silent) &&
           VRD7_BIND_KX(os, _siosSubscribeNotification, silent) &&
           VRD7_BIND_KX(os, _siosUnsubscribeNotification, silent) && VRD7_BIND_KX(os, _imgConsumerAlloc, silent) &&
           VRD7_BIND_KX(os, _imgConsumerAct, silent) && VRD7_BIND_KX(os, _TcNo2Name, silent) &&
           VRD7_BIND_KX(os, _TcGetHandle, silent) && VRD7_BIND_KX(os, _TcInfoGetCyclicPriority, silent);
}

bool read_microsecond_tick(nc_list& list)
{
    list.sios_tick_us = list.os_fn._siosGetTickUsec();
    if (list.sios_tick_us == 0)
        log_error(0, "SiosGetTickUsec returned 0");
    return list.sios_tick_us != 0;
}

bool NcNetCyc_SIOS_TaskInstall(nc_list& list)
{
    // The order matters, and the first failure ends the chain. The callbacks release the
    // semaphores, so these come first, and the task must exist before activation starts the
    // rounds.
    const bool installed = create_semaphore("Vrd7SiosStartSema", list.sios.start_semaphore) &&
                           create_semaphore("Vrd7SiosOutRelSema", list.sios.output_semaphore) && subscribe(list) &&
                           create_task(list) && activate(list) && read_microsecond_tick(list);
    if (!installed)
        delete_microsecond_task(list);
    publish(list.sios.installed, installed);
    return installed;
}

void delete_microsecond_task(nc_list& list)
{
    // The notification ends before the task goes, so that no new round is started for a deleted
    // task. Zero means that there is no subscription, as after an installation that failed early
    // or a second call.
    if (list.sios.notification != 0)
        list.os_fn._siosUnsubscribeNotification(list.sios.notification);
    list.sios.notification = 0;
    nc_task_delete(list.os_fn, list.sios.task);
}

} // namespace vrd7::man
