// A drive on a bench: the test writes and reads its frames byte by byte, in cycles of 1 ms.
#pragma once

#include "host/drive/drive.h"

#include <gmock/gmock.h>

namespace vrd7::host {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

class DriveBench : public testing::Test {
protected:
    // Of channel 0, in the basic layout.
    static constexpr std::size_t requestCode = 10;
    static constexpr std::size_t requestCounter = 11;
    static constexpr std::size_t userOutput = 12;
    static constexpr std::size_t statusWord = 12;
    static constexpr std::size_t monitor = 16;
    static constexpr std::size_t userInput = 32;

    DriveBench()
    {
        for (const ChannelLayout& layout : basicLayout(2))
            frames_.push_back(framesOf(layout, output, input));
    }

    void run(int cycles = 1)
    {
        for (; cycles > 0; --cycles)
            drive.step(now_ += 1ms, 1ms, frames_);
    }

    template <typename T>
    T inputAt(std::size_t offset) const
    {
        return load<T>(Bytes{input}.subspan(offset));
    }

    bool shows(StatusBit bit) const { return StatusBits{inputAt<u32>(statusWord)}.has(bit); }
    bool isAnswered() const { return input[requestCounter] == output[requestCounter]; }

    void place(ParId id, u8 code, const Value& value = {})
    {
        ByteWriter{output}.write(id).append(value.bytes());
        output[requestCode] = code;
        ++output[requestCounter];
    }

    // These take one cycle. The error number is 0 for success.
    u16 send(const Write& request)
    {
        place(request.parId, 1, request.value());
        return awaitAnswer(request.parId);
    }
    u16 send(ParId id, f64 number = 0) { return send(write(id, number)); }
    u16 send(ParId id, const Value& value) { return send(write(id, value)); }
    u16 errorOfReading(ParId id)
    {
        place(id, 0);
        return awaitAnswer(id);
    }
    Value read(ParId id)
    {
        EXPECT_EQ(errorOfReading(id), 0) << toString(id);
        return Value{Bytes{input}.subspan(2)};
    }

    // The answer's frame; empty without one.
    Buffer acyclic(u8 code, ParId id, Bytes data = {}, bool resend = false)
    {
        Buffer frame(4 + data.size());
        ByteWriter{frame}.write(resend ? sequence_ : ++sequence_).write(code).write(id).append(data);
        return drive.receive(frame, false).value_or(AcyclicAnswer{}).frame;
    }

    Buffer readBlock(ParId id)
    {
        const auto length = load<u32>(Bytes{acyclic(0, id)}.subspan(4));
        const Buffer answer = acyclic(0, ParId::readLastSegment);
        return {answer.begin() + 4, answer.begin() + 4 + length};
    }

    void boot() { ASSERT_EQ(send(ParId::changeBootState, 24), 0); }

    Drive drive{DriveOptions{.hardwareType = 5, .ncHardwareVersion = 3}};
    Buffer output = Buffer(64);
    Buffer input = Buffer(152);

private:
    u16 awaitAnswer(ParId id)
    {
        run();
        EXPECT_TRUE(isAnswered());
        EXPECT_EQ(input[requestCode], output[requestCode]);
        if (inputAt<ParId>(0) == ParId::errorResponse)
            return inputAt<u16>(2);
        EXPECT_EQ(inputAt<ParId>(0), id);
        return 0;
    }

    std::vector<ChannelFrames> frames_;
    Duration now_{0};
    u8 sequence_ = 0;
};

} // namespace vrd7::host
