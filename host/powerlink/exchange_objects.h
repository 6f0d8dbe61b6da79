// The copies between the frames and the programs' data that the library makes in every cycle of a task class.
#pragma once

#include "host/duration.h"
#include "platform/powerlink.h"
#include "platform/task_classes.h"
#include "shared/bytes.h"

#include <array>
#include <string>
#include <vector>

namespace vrd7::host {

class ExchangeObjects {
public:
    // The task class must exist.
    pl::Handle addInput(std::string name, u32 taskClass, Bytes frame, void* data);
    pl::Handle addOutput(std::string name, u32 taskClass, MutableBytes frame, const void* data);
    void remove(pl::Handle handle);
    void clear();

    // The source of "%ID.SYSTIME": the start of the task class's cycle, in microseconds.
    Bytes systemTime() const { return bytesOf(systemTime_); }
    const std::vector<std::string>& names() const { return names_; }

    void copyInputs(u32 taskClass, Duration now);
    void copyOutputs(u32 taskClass) const;

private:
    struct Copy {
        void* to;
        const void* from;
        std::size_t length;
        pl::Handle handle;
    };
    using Copies = std::vector<Copy>;

    pl::Handle add(std::string name, Copies& copies, Copy copy);
    static void run(const Copies& copies);

    std::array<Copies, kx::taskClassCount + 1> inputs_;
    std::array<Copies, kx::taskClassCount + 1> outputs_;
    std::vector<std::string> names_;
    u32 systemTime_ = 0;
};

} // namespace vrd7::host
