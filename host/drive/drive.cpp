// The drive as a station: its cycle, its requests and its restarts.
#include "host/drive/drive.h"

#include "host/powerlink/bus.h"

namespace vrd7::host {

namespace {

FrameLayout mappingOf(const DriveOptions& options)
{
    const bool needsOne = channelCountOf(options.hardwareType) == maxDriveChannels;
    return options.mapping.value_or(needsOne ? basicLayout(maxDriveChannels) : FrameLayout{});
}

bool selectsNode(const Request& request, u8 node)
{
    return request.road == Road::broadcast && request.parId == ParId::selectNodeNumber &&
           load<u8>(request.data) == node;
}

} // namespace

Drive::Drive(const DriveOptions& options) : device_{options}, channelCount_{channelCountOf(options.hardwareType)}
{
    buildChannels();
}

Drive::Drive(Bus& bus, const DriveOptions& options) : Drive{options}
{
    const FrameLayout mapping = mappingOf(options);
    node_ = &bus.addNode({.number = options.node,
                          .multiplexed = options.multiplexed,
                          .stationValue = options.stationValue,
                          .mapping = pdoMappingOf(mapping),
                          .behind = options.behind});
    node_->attach(this);
    listenTo([&bus](u8 node) { return bus.frameSentBy(node); });
    for (const ChannelLayout& layout : mapping.empty() ? basicLayout(channelCount_) : mapping)
        busFrames_.push_back(framesOf(layout, node_->output(), node_->input()));
}

Drive::~Drive()
{
    if (node_ != nullptr) {
        node_->attach(nullptr);
        node_->unplug();
    }
}

void Drive::buildChannels()
{
    device_.bootState = BootState::bootLoader;
    device_.resetRequested = false;
    knowsItsNode_ = !device_.options.softwareNodeSelection;
    for (u8 number = 0; number < channelCount_; ++number) {
        channels_[number].emplace(device_, number);
        cyclic_[number].restart();
    }
    acyclic_.restart();
}

void Drive::restart()
{
    buildChannels();
    condition_ = Condition::restarting;
    restartEnd_ = device_.now + device_.options.restartTime;
}

void Drive::switchOff()
{
    buildChannels();
    condition_ = Condition::off;
}

void Drive::switchOn()
{
    if (condition_ == Condition::off)
        restart();
}

void Drive::powerCycle()
{
    restart();
}

void Drive::cycle(const BusCycle& cycle)
{
    step(cycle.now, cycle.length, cycle.exchanging ? std::span{busFrames_} : std::span<ChannelFrames>{});
}

void Drive::step(Duration now, Duration length, std::span<const ChannelFrames> frames)
{
    device_.now = now;
    device_.cycle = length;
    const f64 seconds = std::chrono::duration<f64>{length}.count();
    for (u8 number = 0; number < channelCount_ && condition_ == Condition::running; ++number)
        stepChannel(number, seconds, number < frames.size() ? &frames[number] : nullptr);
    if (condition_ == Condition::restarting && now >= restartEnd_)
        condition_ = Condition::running;
}

// The request comes after the axes have moved and before the inputs are filled, so that the frame with the answer to a
// start shows that movement as running, however short it is.
void Drive::stepChannel(u8 number, f64 seconds, const ChannelFrames* frames)
{
    if (frames == nullptr) {
        channels_[number]->advance(seconds);
        // What it has received it still carries out; the controller hears the answer once the cable is back.
        cyclic_[number].step(*this, {{}, {}, number, device_.now, Duration{0}});
        return;
    }
    channels_[number]->takeOutputs(*frames);
    channels_[number]->advance(seconds);
    cyclic_[number].step(*this,
                         {frames->request, frames->response, number, device_.now, device_.options.cyclicAnswerDelay});
    channels_[number]->fillInputs(*frames);
}

std::optional<AcyclicAnswer> Drive::receive(Bytes frame, bool broadcast)
{
    if (condition_ != Condition::running)
        return std::nullopt;
    return acyclic_.receive(*this, frame, broadcast);
}

AdmittedRequest Drive::admit(Request request)
{
    log_.push_back({request, device_.now});
    knowsItsNode_ = knowsItsNode_ || selectsNode(request, device_.options.node);
    const Treatment treatment =
        knowsItsNode_ ? script_.treatmentOf(request) : Treatment{.carriedOut = false, .answered = false};
    return {std::move(request), treatment, firstLogged_ + log_.size() - 1};
}

std::optional<Answer> Drive::carryOut(const AdmittedRequest& admitted)
{
    if (!admitted.treatment.carriedOut)
        return std::nullopt;
    Answer answer = admitted.treatment.refusal ? Answer{admitted.treatment.refusal} : serve(admitted.request);
    if (admitted.treatment.falseValue)
        answer = *admitted.treatment.falseValue;
    if (admitted.serial >= firstLogged_) {
        LoggedRequest& logged = log_[admitted.serial - firstLogged_];
        logged.refusal = answer.refusal;
        logged.carriedOut = !answer.refusal;
    }
    return answer;
}

Answer Drive::serve(const Request& request)
{
    if (request.channel >= channelCount_)
        return refusal(Error::unknownParId);
    Answer answer = channels_[request.channel]->serve(request);
    if (device_.resetRequested)
        restart();
    return answer;
}

} // namespace vrd7::host
