// The trace configuration as a ".mtc" text.
#include "nc_manager/trace/mtc.h"
#include "tests/nc_manager/trace/trace_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;

constexpr ParId position = ParId::setPosition;

// The default attributes are those of a configuration that the loader picks; tests override them
// to get one that it skips or rejects.
std::string configuration(const std::string& content, const std::string& attributes = R"(Type="PARID" Active="True")")
{
    return "<Configuration " + attributes + ">" + content + "</Configuration>";
}

std::string mtc(const std::string& trigger, const std::string& channels)
{
    return "<Trace>" + configuration("<Sampling>" + trigger + "</Sampling><Channels>" + channels + "</Channels>") +
           "</Trace>";
}

class Mtc : public TraceTest {
protected:
    err_rec transfer(u16 action, TraceTarget target = TraceTarget::file, std::string_view name = "conf")
    {
        aimAt(target, name);
        return outcomeOf(action, ncTRACE_CONF);
    }

    // The temporary stream is closed at the end of its statement, so the whole text is in the file
    // before the load begins.
    err_rec loadText(const std::string& text)
    {
        std::ofstream{directory / "conf.mtc"} << text;
        return transfer(ncLOAD);
    }

    // Copies the raw bytes, so a comparison also covers unused points and survives later changes
    // to the configuration.
    std::string configBytes() const { return std::string{asText(bytesOf(trace.config))}; }
};

TEST_F(Mtc, SurvivesSavingAndLoading)
{
    configure({{&feed, position}, {&master, ParId{40000}}});
    trace.config.delay = -0.25;
    trace.config.trigger_offset = 0.004F;
    trace.config.trigger = {&knife, ParId::setSpeed, 44, 0, 1.5e7, 2};
    const std::string saved = configBytes();
    // The trigger's parameter is not among the traced points, so it gets a channel of its own with
    // Traced="False" ahead of them. The load must not turn that channel into a point, or the bytes
    // would differ.
    const std::string body = R"(<Configuration Type="PARID" Active="true">
<Sampling SamplingTime="0.002" TracingTime="0.1">
<Trigger Delay="-0.25" Threshold="1.5e+07" Window="2" Condition="ncABOVE_WINDOW+ncENTRY" NetTriggerDelay="0.004")"
                             R"( NcObject="Knife" ID="114" />
</Sampling>
<Channels>
<Channel Traced="False" NcObject="Knife" ID="114" />
<Channel Traced="True" NcObject="Feed" ID="113" />
<Channel Traced="True" NcObject="Master" ID="40000" />
</Channels>
</Configuration>
</Trace>)";

    for (const TraceTarget target : {TraceTarget::file, TraceTarget::module}) {
        ASSERT_EQ(transfer(ncSAVE, target), done);
        const u32 ident = trace.data_object.ident;
        EXPECT_EQ(ident != 0, target == TraceTarget::module);
        // Fills all 100 points and changes the status, so the load has to clear leftovers as well
        // as write the saved values. The ident must survive the load.
        configure(std::vector<TracePoint>(100, {&lift, position}));
        trace.status = traceStatus::finished;
        ASSERT_EQ(transfer(ncLOAD, target), done);
        EXPECT_EQ(configBytes(), saved);
        EXPECT_EQ(trace.status, traceStatus::off);
        EXPECT_EQ(trace.data_object.ident, ident);
    }
    EXPECT_EQ(file("conf.mtc"), "<Trace>\n" + body);
    // The text in a module has one line more than the one in a file.
    EXPECT_EQ(textOf(asText(controller.moduleData("conf"))), "<Trace>\n<FileDescription Name=\"\" />\n" + body);
    EXPECT_THAT(controller.moduleImage("conf").subspan(76, 12), ElementsAre(32, 128, 0, 0, 0, 2, 0, 0, 16, 0, 0, 0));
}

TEST_F(Mtc, ATriggerIsListedOnceAndOnlyWithItsObject)
{
    // The trigger equals the traced point here, so no extra channel with "False" may appear.
    configure({{&feed, position}});
    trace.config.trigger = {&feed, position, 20};
    ASSERT_EQ(transfer(ncSAVE), done);
    EXPECT_THAT(file("conf.mtc"), AllOf(HasSubstr("\"ncIN_WINDOW\""), Not(HasSubstr("False"))));
    // Without an object the trigger is written as "ncOFF" and loses its object and ID, although
    // the event is 24.
    trace.config.trigger = {nullptr, position, 24};
    ASSERT_EQ(transfer(ncSAVE), done);
    EXPECT_THAT(file("conf.mtc"), HasSubstr("Condition=\"ncOFF\" NetTriggerDelay=\"0\" />\n</Sampling>"));
}

TEST_F(Mtc, TheLongestTextFits)
{
    // Fills the name to its last character with no terminating zero, so its length must come from
    // the size of the field.
    std::fill_n(feed.header.name, sizeof feed.header.name, 'n');
    constexpr f32 longest = -1.23456e-20F;
    for (const std::size_t count : {1, 100}) {
        // Each number takes 12 characters, as in "-1.23456e-20". The trigger's ID differs from
        // that of the points, which adds a channel: 100 points give 101 of them. A text that was
        // cut off would lack its closing tag.
        trace.config = {longest, longest, longest, longest, {&feed, ParId{65534}, 54, 0, longest, longest}};
        std::fill_n(trace.config.points, count, TracePoint{&feed, ParId{65533}});
        ASSERT_EQ(transfer(ncSAVE, TraceTarget::module), done);
        EXPECT_THAT(std::string{textOf(asText(controller.moduleData("conf")))}, EndsWith("</Trace>"));
    }
}

TEST_F(Mtc, RefusesToSaveWhatCannotBeLoaded)
{
    // A genuine object of the manager, but not one that can be traced, so it is refused both as
    // trigger and as point.
    void* const channelObject = &objectOf(feed).channel_object().channel_record();
    const auto errorOfSave = [&](const TraceTrigger& trigger, const std::vector<TracePoint>& points) {
        configure(points);
        trace.config.trigger = trigger;
        return transfer(ncSAVE);
    };
    EXPECT_EQ(errorOfSave({.event = 21}, {}), errorOf(Error::traceTriggerEventInvalid));
    EXPECT_EQ(errorOfSave({channelObject}, {}), errorOf(Error::traceTriggerObjectInvalid));
    EXPECT_EQ(errorOfSave({.object = &feed, .event = 20}, {}), errorOf(Error::traceTriggerParIdZero));
    // The first point has no parameter and is skipped without a look at its object. The info 1 is
    // the index of the second point, which counts.
    EXPECT_EQ(errorOfSave({}, {{&trace}, {channelObject, position}}), errorOf(Error::tracePointObjectInvalid, 1));
    EXPECT_EQ(errorOfSave({&feed, position, 20}, {{nullptr, position}}), errorOf(Error::traceNoPoint));
    // The checks come before the file is created, so a refused save leaves no empty or partial
    // file behind.
    EXPECT_TRUE(std::filesystem::is_empty(directory));

    EXPECT_EQ(transfer(ncSAVE, TraceTarget::module, "vrd7cfg").info, 0x2000U + 11);
    // Saving and loading refuse the same targets: a configuration needs a name that the user has
    // chosen.
    for (const u16 action : {ncSAVE, ncLOAD}) {
        EXPECT_EQ(transfer(action, TraceTarget::moduleWithGeneratedName, ""), errorOf(Error::dataObjectTypeInvalid));
        EXPECT_EQ(transfer(action, TraceTarget::datedFile), errorOf(Error::dataObjectTypeInvalid));
        EXPECT_EQ(transfer(action, TraceTarget::module, ""), errorOf(Error::dataObjectNameMissing));
    }
}

TEST_F(Mtc, ReadsTheActiveConfigurationAndCarriesTheObjectOver)
{
    // The trigger's ID 0x71 is 113, the set position. The first channel names no object and takes
    // Lift from the trigger. The second is not traced, so its unknown object does no harm. The
    // third has ID 0 and yields no point, but hands Feed on to the fourth. Two points remain: Lift
    // with 1 and Feed with 3.
    const std::string active = configuration(R"(
        <Sampling Other="1" TracingTime="2.5"><Trigger ID="0x71" NcObject="Lift"><Note/></Trigger><More/></Sampling>
        <Channels>
            <Channel Traced="true" ID="1"/>
            <Channel Traced="False" NcObject="Unknown" ID="2"/>
            <Channel Traced="True" NcObject="Feed" ID="0"><Colour/></Channel>
            <Channel ID="3" Traced="TRUE"/>
        </Channels><Behind/>)");
    // The other configurations are passed over: one is nested in a foreign element, one has its
    // type in lower case and one is not active. The case matters for the type, but not for "true".
    ASSERT_EQ(loadText("<?xml version=\"1.0\"?><Trace><Other><Configuration/></Other>" +
                       configuration("<Odd/>", R"(Type="parid" Active="true")") + active +
                       configuration("", R"(Type="PARID" Active="no")") + "</Trace>"),
              done);
    // The expected configuration is built in the same variable, so the loaded bytes are copied out
    // first. Fields not named below must have been loaded as zero.
    const std::string loaded = configBytes();
    trace.config = {
        .recording_time = 2.5, .trigger = {&lift, position}, .points = {{&lift, ParId{1}}, {&feed, ParId{3}}}};
    EXPECT_EQ(loaded, configBytes());
}

TEST_F(Mtc, AFaultyTextChangesNothing)
{
    const std::string channel = R"(<Channel Traced="True" NcObject="Feed" ID="1"/>)";
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += channel;
    const std::string whole = mtc("", hundred);
    // Exactly 100 points are still accepted. The result is also the reference that the faulty
    // texts must leave unchanged.
    ASSERT_EQ(loadText(whole), done);
    const std::string before = configBytes();

    // Names must match in full and in case: neither "Fee" nor "feed" finds Feed. The info 100 in
    // the last case is the index of the first point that no longer fits.
    const std::pair<std::string, err_rec> cases[] = {
        {"no element", errorOf(Error::mtcNoElements)},
        {"<Traces/>", errorOf(Error::mtcElementsInvalid)},
        {"<Trace>" + configuration("", R"(Active="true")"), errorOf(Error::mtcConfigInvalid)},
        {"<Trace>" + configuration("", R"(Type="PARID" Active="1")"), errorOf(Error::mtcNoConfig)},
        {"<Trace>" + configuration("") + configuration(""), errorOf(Error::mtcSeveralConfigs)},
        {"<Trace>" + configuration("<Channels/>"), errorOf(Error::mtcElementsInvalid)},
        {"<Trace>" + configuration("<Sampling/>"), errorOf(Error::mtcElementsInvalid)},
        {mtc("<Other/>", channel), errorOf(Error::mtcElementsInvalid)},
        {mtc("", channel + "<Other/>"), errorOf(Error::mtcElementsInvalid)},
        {whole.substr(0, whole.size() / 2), errorOf(Error::mtcElementsInvalid)},
        {mtc(R"(<Trigger NcObject="Fee"/>)", channel), errorOf(Error::mtcTriggerObjectInvalid)},
        {mtc(R"(<Trigger Condition=" "/>)", channel), errorOf(Error::mtcTriggerConditionInvalid)},
        {mtc("", R"(<Channel Traced="True" NcObject="feed"/>)"), errorOf(Error::mtcChannelObjectInvalid)},
        {mtc("", hundred + channel), errorOf(Error::mtcTooManyPoints, 100)},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(loadText(text), error) << text.substr(0, 200);
        EXPECT_EQ(configBytes(), before);
    }
}

TEST(MtcCondition, IsAWordOrTwo)
{
    // One window word is required and "ncENTRY" may join it on either side, with spaces around the
    // words: " ncENTRY + ncABOVE_WINDOW " gives 44. "ncOFF" stands alone, and a repeated word, a
    // second window or a trailing plus is refused.
    const std::pair<const char*, int> cases[] = {
        {"ncOFF", 0},
        {" ncIN_WINDOW ", 20},
        {"ncOUT_WINDOW+ncENTRY", 34},
        {" ncENTRY + ncABOVE_WINDOW ", 44},
        {"ncBELOW_WINDOW", 50},
        {"", -1},
        {"ncENTRY", -1},
        {"ncENTRY+ncENTRY", -1},
        {"ncOFF+ncENTRY", -1},
        {"ncin_window", -1},
        {"ncIN_WINDOW+", -1},
        {"ncIN_WINDOW ncENTRY", -1},
        {"ncIN_WINDOW+ncOUT_WINDOW", -1},
        {"ncIN_WINDOW+ncENTRY+", -1},
    };
    for (const auto& [text, expected] : cases) {
        const auto event = man::ParIDTraceTrigger_EventValue_for_ConditionText(text);
        // An empty result is mapped to -1, which keeps it apart from the valid 0 of "ncOFF".
        EXPECT_EQ(event ? *event : -1, expected) << text;
    }
}

} // namespace
} // namespace vrd7::host
