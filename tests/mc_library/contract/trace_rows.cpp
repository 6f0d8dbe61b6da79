// The rows of the blocks of the two traces, which have no axis.
#include "tests/mc_library/contract/block_row.h"

#include <vrd7/trace.h>

namespace vrd7::host {
namespace {

ParTraceConfigData traceConfigData;

std::vector<BlockRow> traceBlocks()
{
    return {
        row(FbId::qvNetTrace, MC_QV_NetTrace, {.Command = NetTraceCommand::on}),
        row(FbId::qvReadNetTraceStatus, MC_QV_ReadNetTraceStatus),
        row(FbId::qvParTrace, MC_QV_ParTrace, {.Command = ParTraceCommand::stop}),
        row(FbId::qvReadParTraceStatus, MC_QV_ReadParTraceStatus),
        row(FbId::qvParTraceConfig, MC_QV_ParTraceConfig,
            {.Command = TraceConfigCommand::save, .DataAddress = &traceConfigData}),
    };
}

const bool registered = addBlocks(traceBlocks);

} // namespace
} // namespace vrd7::host
