// A model of a servo drive with one to three channels. It knows frames and ParIDs and nothing of the controller's
// software, so it is a second reading of the wire protocol. This header has the handles by which tests watch it and
// make it misbehave; what it does with each ParID is in units/.
#pragma once

#include "host/drive/channel.h"
#include "host/drive/protocols.h"

namespace vrd7::host {

class Bus;

class Drive final : public Station, private RequestServer {
public:
    // A drive on a bus, which must outlive it. It is switched on and in its boot loader.
    explicit Drive(Bus& bus, const DriveOptions& options = {});
    // A drive that its owner connects by `step` and `receive`.
    explicit Drive(const DriveOptions& options);
    ~Drive() override;
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // What it is and what it does. References stay valid over a restart, but not those to units.

    DriveOptions& options() { return device_.options; }
    BootState bootState() const { return device_.bootState; }
    u8 channelCount() const { return channelCount_; }
    Channel& channel(u8 number = 0);
    // Position, speed and state; also to queue a message, to raise a fault or to displace it.
    DriveAxis& axis(u8 channelNumber = 0) { return channel(channelNumber).realAxis; }
    DriveAxis& virtualAxis(u8 channelNumber = 0) { return channel(channelNumber).virtualAxis; }
    Encoder& encoder(u8 channelNumber = 0) { return channel(channelNumber).hardware.encoder; }
    StatusBits statusWord(u8 channelNumber = 0) { return channel(channelNumber).statusWord(); }

    // What it received. Resends and the values in the cyclic user output are not logged.

    const std::vector<LoggedRequest>& log() const { return log_; }
    // One line a request, the last ones only.
    std::string logText(std::size_t lines = 40) const;
    void clearLog();
    // In their order, refused ones too.
    std::vector<Write> writes() const;
    std::vector<Write> writesOnChannel(u8 number) const;
    std::vector<Write> writesOf(ParId id) const;
    std::vector<ParId> reads() const;

    // Its values, without a request. A restart loses what was set.

    Value value(ParId id, u8 channelNumber = 0) { return channel(channelNumber).parameters.read(id); }
    f64 number(ParId id, u8 channelNumber = 0) { return value(id, channelNumber).toNumber(id); }
    // Only changes what the ParID reads: it gives no command, and a computed value stops following its source.
    void setValue(ParId id, const Value& value, u8 channelNumber = 0);
    void setValue(ParId id, f64 number, u8 channelNumber = 0);
    // Data blocks and long values. Empty when there is none.
    Buffer block(ParId id, u16 index = 0, u8 channelNumber = 0);
    void setBlock(ParId id, Buffer data, u16 index = 0, u8 channelNumber = 0);
    // Acts as a write request would, but leaves no trace in the log.
    Refusal command(const Write& write, u8 channelNumber = 0);

    // Its surroundings. These outlive a restart.

    // One of the digital inputs: status bits 0 to 5.
    void setInput(StatusBit input, bool level, u8 channelNumber = 0);
    // Holds any bit of the status word; nothing lets it go.
    void overrideStatus(StatusBit bit, std::optional<bool> level, u8 channelNumber = 0);

    // Misbehaviour on requests, such as refuse(ParId::startAbsolute) or ignore(Requests::nth(3)). It outlives a
    // restart.

    // An error answer; with bit 15 in the number, a warning. The request is not carried out.
    void refuse(const Requests& which, Error number = driveError::invalidValue, u32 info = 0);
    // A cyclic request is also carried out that much later, and holds up those behind it.
    void delay(const Requests& which, Duration time);
    // Silence: neither carried out nor answered.
    void ignore(const Requests& which);
    // Carried out but not answered. An acyclic resend gets the answer.
    void dropAnswer(const Requests& which);
    // A read is carried out, but answered with this value or block length.
    void misreport(const Requests& which, const Value& value);
    void behave() { script_.clear(); }

    // Cable and power.

    // Only of a drive on a bus.
    Node& node();
    // It keeps its state and its axes move on.
    void unplug() { node().unplug(); }
    void plugIn() { node().plugIn(); }
    void switchOff();
    // It is back in its boot loader after `restartTime`.
    void switchOn();
    void powerCycle();

    // For whatever connects it.

    // One cycle, with the frames of each channel, or with none while the drive is cut off.
    void step(Duration now, Duration length, std::span<const ChannelFrames> frames);
    // Where it finds the frames of other nodes. A drive on a bus hears all of that bus.
    void listenTo(FrameSource source) { device_.frameSentBy = std::move(source); }
    Condition condition() const override { return condition_; }
    void cycle(const BusCycle& cycle) override;
    std::optional<AcyclicAnswer> receive(Bytes frame, bool broadcast) override;

private:
    AdmittedRequest admit(Request request) override;
    std::optional<Answer> carryOut(const AdmittedRequest& admitted) override;
    Answer serve(const Request& request);
    void stepChannel(u8 number, f64 seconds, const ChannelFrames* frames);
    void buildChannels();
    void restart();

    Device device_;
    u8 channelCount_;
    std::array<std::optional<Channel>, maxDriveChannels> channels_;
    std::array<CyclicProtocol, maxDriveChannels> cyclic_;
    AcyclicProtocol acyclic_;
    Condition condition_ = Condition::running;
    Duration restartEnd_{0};
    bool knowsItsNode_ = true;

    Node* node_ = nullptr;
    std::vector<ChannelFrames> busFrames_;

    Script script_;
    std::vector<LoggedRequest> log_;
    u64 firstLogged_ = 0; // the serial number of the log's first request
};

} // namespace vrd7::host
