// The recorded data as a binary image and as text.
#include "tests/nc_manager/trace/trace_rig.h"

#include <cmath>
#include <iterator>
#include <set>
#include <sstream>

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Checks what a save of recorded trace data produces: a binary image, comma or tab separated text,
// or a data module. Most tests place hand-made blocks in the simulated drives with deliver, save
// them under a fixed clock, and compare the result with an expectation built by the packing
// helpers. One test records real movements instead and compares all forms with each other. The
// last two go through refused requests and through failures of single platform calls.
constexpr ParId position = ParId::setPosition;

// Joins the raw bytes of its arguments in order. The argument types fix the layout: -1.5 gives
// eight bytes, 0.1F four. At least one argument is needed, as the fold has no value for none.
template <typename... T>
std::string packed(const T&... values)
{
    return (std::string{asText(bytesOf(values))} + ...);
}

std::string padded(std::string text, std::size_t size)
{
    // Fills up with zero bytes, and would cut a text that is longer than size.
    text.resize(size);
    return text;
}

std::string column(u16 parId, u8 type)
{
    // Four bytes for each column, so the 40 bytes reserved in a block's head have room for ten.
    return packed(parId, type, u8{0});
}

// As a drive delivers it.
std::string block(u32 rows, f32 period, u32 firstTime, u32 bytesBefore, const std::string& columns,
                  const std::string& samples)
{
    // Five fields of four bytes and 40 bytes of columns make a head of 60 bytes, the 60 that the
    // offset sums of the tests contain.
    return packed(rows, period, u32{0}, firstTime, bytesBefore) + padded(columns, 40) + samples;
}

// The numbers in the lines behind the header lines.
std::vector<std::vector<f64>> numbersOf(std::string text)
{
    // With commas turned into blanks, one parser reads both text forms. Empty fields vanish, so a
    // row keeps its column positions only where all blocks have equally many rows.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::vector<std::vector<f64>> rows;
    std::istringstream lines{text};
    for (std::string line; std::getline(lines, line);) {
        if (std::istringstream fields{line}; !line.starts_with('%'))
            rows.emplace_back(std::istream_iterator<f64>{fields}, std::istream_iterator<f64>{});
    }
    return rows;
}

class Upload : public TraceTest {
protected:
    void deliver(u8 node, const std::string& bytes, u8 channel = 0)
    {
        machine.drive(node).setBlock(ParId::traceData, Buffer{bytes.begin(), bytes.end()}, 0, channel);
    }

    err_rec save(TraceTarget target, std::string_view name, TraceFormat format = TraceFormat::binary)
    {
        aimAt(target, name, format);
        // Set anew before each save, because generated names, dated file names and the titles in
        // the text are derived from the clock.
        controller.setCalendar({.year = 2031, .month = 7, .day = 4, .hour = 9, .minute = 5, .second = 6});
        return outcomeOf(ncSAVE);
    }

    std::string savedText(TraceFormat format)
    {
        EXPECT_EQ(save(TraceTarget::file, "chart", format), done);
        return file(format == TraceFormat::commaSeparated ? "chart.csv" : "chart.txt");
    }

    static std::string headerLine(const std::string& name, int parId, int rows, const std::string& end)
    {
        // The date stands as month, day and two-digit year: 4 July 2031 gives 07/04/31.
        return "% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"" + name + ": ParID=" + std::to_string(parId) +
               R"(, 07/04/31, 09:05:06" XUNIT="time/s" YUNIT=" " FORMULA="DO_NOT_CHANGE_ORIGINAL_DATA" ROWS=)" +
               std::to_string(rows) + " COLS=2 " + end + "\r\n";
    }

    static inline const std::string commaEnd = "COLSEP=\"COMMA\" ,";

    // The axes start in the same cycle, and each goes its multiple of the first one's way.
    void moveInProportion(const std::vector<VRD7AXIS_typ*>& axes)
    {
        for (const auto& [subject, action] :
             {std::pair{ncGLOBAL, ncINIT}, {ncCONTROLLER, ncSWITCH_ON}, {ncHOMING, ncSTART}}) {
            // Every axis gets the command before time runs on, so one wait of 500 ms serves them
            // all.
            for (VRD7AXIS_typ* axis : axes)
                ASSERT_EQ(machine.action(axis, subject, action), ncOK);
            machine.runFor(500ms);
        }
        f32 factor = 0;
        for (VRD7AXIS_typ* axis : axes) {
            AxisDynamics& dynamics = axis->basis_move.dynamics;
            // The first axis gets speed 1000 and acceleration 10000, the third 3000 and 30000. The
            // ratio is the same for all, so each ramp lasts 0.1 s and the positions stay in
            // proportion during the ramps too.
            dynamics.speed_pos = ++factor * 1000;
            dynamics.accel_pos = factor * 10000;
            ASSERT_EQ(machine.submit(axis, ncMOVE_POSITIVE, ncINIT_START), ncOK);
        }
    }
};

TEST_F(Upload, AllFormsHoldWhatTheAxesDidAroundTheCommonTrigger)
{
    // Four points on two drives and three channels. Knife and Lift share a drive but deliver
    // separate blocks, and the two points on Lift become two columns of one block.
    configure({{&feed, position}, {&knife, position}, {&lift, position}, {&lift, ParId::setSpeed}});
    // Recording begins 20 ms before the trigger, so row 0 has the time -0.02 and row 10 the time
    // 0.
    trace.config.delay = -0.02F;
    trace.config.trigger = {.object = &feed, .par_id = position, .event = 44, .threshold = 499};
    aimAt(TraceTarget::file, "moves");
    command(ncSTART_AND_UPLOAD);
    // The axes may move only after the trace has been started, or the feed could pass the
    // threshold unseen.
    moveInProportion({&feed, &knife, &lift});
    ASSERT_EQ(outcome(), done);

    // Knife, Lift, and the trigger drive last: 50 rows each.
    const std::string image = file("moves.bin");
    // The header and three names take 4 * 48 = 192 bytes, the three heads 180, and 50 rows of four
    // 4-byte values 800, together 1172.
    ASSERT_EQ(image.size(), 4 * 48 + 3 * 60 + 50 * 16);
    const auto valueAt = [&](std::size_t offset) { return load<i32>(asBytes(image).subspan(offset)); };
    const auto rows = numbersOf(savedText(TraceFormat::commaSeparated));
    EXPECT_EQ(numbersOf(savedText(TraceFormat::tabSeparated)), rows);
    // Each value has its own time before it: columns 0 and 1 are Knife, 2 to 5 Lift with position
    // and speed, 6 and 7 Feed.
    ASSERT_THAT(rows, AllOf(SizeIs(50), Each(SizeIs(8))));

    // At time 0 the feed has just reached 500, at 1000 units a second.
    const auto feedAt = [](f64 time) { return 500 + 1000 * time; };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<f64>& row = rows[i];
        EXPECT_NEAR(row[6], -0.02 + 0.002 * static_cast<f64>(i), 1e-6);
        EXPECT_THAT(row[0] - row[6], AllOf(Gt(0), Lt(0.01))) << "the trigger takes a few cycles to the others";
        EXPECT_EQ(row[2], row[0]) << "but reaches them together";
        // The tolerances of the three positions are the way of one millisecond at each axis's
        // speed, plus 0.01.
        EXPECT_NEAR(row[7], feedAt(row[6]), 1.01);
        EXPECT_NEAR(row[1], 2 * feedAt(row[0]), 2.01);
        EXPECT_NEAR(row[3], 3 * feedAt(row[2]), 3.01);
        EXPECT_EQ(row[5], 3000);
        // The blocks start at 192, at 192 + 60 + 50 * 4 = 452, and at 452 + 60 + 50 * 8 = 912.
        // Lift has a stride of 8 because its speed stands beside its position.
        EXPECT_EQ(valueAt(192 + 60 + 4 * i), row[1]);
        EXPECT_EQ(valueAt(452 + 60 + 8 * i), row[3]);
        EXPECT_EQ(valueAt(912 + 60 + 4 * i), row[7]);
    }
}

TEST_F(Upload, TheImageIsTheHeaderTheNamesAndTheBlocks)
{
    VRD7AXIS_typ& nameless = moduleOf(lift).virtual_axis(1).axis();
    // Master and Feed are on the same drive and channel, so they share one name and one block,
    // named after Master, which comes first in the points.
    configure({{&master, position}, {&nameless, position}, {&feed, position}, {&winder, position}});
    trace.config.trigger = {.object = &knife, .par_id = position, .event = 20};
    const std::string first(252, 'a');
    const std::string second(505, 'b');
    deliver(1, first);
    deliver(2, second, 1);
    // This block lies on channel 0 of drive 2, where only the trigger axis is and no point. It
    // must not show up in the image.
    deliver(2, "of a trigger drive without points");
    machine.drive(3).clearLog();
    const u16 version = trace.header.sw_version;
    const std::string image =
        padded(padded("MTrcBinDat01", 16) + packed(u16{0x8000}, u16{192}, version, u16{2}, u16{3}), 48) +
        padded("Master", 48) + padded("SL1.IF1.ST2_Axis2", 48) + padded("Winder", 48) + first + second;

    ASSERT_EQ(save(TraceTarget::file, "image"), done);
    EXPECT_EQ(file("image.bin"), image);
    EXPECT_EQ(trace.data_object.ident, 0U);
    EXPECT_THAT(machine.drive(3).reads(), Not(Contains(ParId::readLastSegment))) << "it has no data";

    ASSERT_EQ(save(TraceTarget::moduleWithGeneratedName, ""), done);
    EXPECT_STREQ(trace.data_object.name, "04090506$j");
    EXPECT_NE(trace.data_object.ident, 0U);
    // The image has 192 + 252 + 505 = 949 bytes, and the module holds it filled up with zeros to
    // 952, a multiple of 4.
    EXPECT_EQ(asText(controller.moduleData("04090506$j")), padded(image, 952));
    EXPECT_THAT(controller.moduleImage("04090506$j").subspan(76, 12),
                ElementsAre(31, 128, 0, 0, 0, 2, 0, 0, version >> 8, version & 0xFF, 0, 0));

    ASSERT_EQ(save(TraceTarget::datedFile, "dated"), done);
    ASSERT_EQ(save(TraceTarget::datedFile, "dated", TraceFormat::tabSeparated), done);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{directory})
        names.push_back(entry.path().filename());
    // The two characters behind the seconds are left open. The list also shows that the save as a
    // module put no file on the device.
    EXPECT_THAT(names, UnorderedElementsAre("image.bin", MatchesRegex(R"(dated_20310704_090506..\.bin)"),
                                            MatchesRegex(R"(dated_20310704_090506..\.txt)")));
}

TEST_F(Upload, TheTextHasAPairOfColumnsForEachParameter)
{
    // Knife is the first point, yet its columns come last in the text, since the block of the
    // trigger drive goes to the end.
    configure({{&knife, position}, {&feed, position}});
    trace.config.trigger = {.object = &knife, .par_id = position, .event = 20};
    // The trigger is at the knife's second sample, 250000 us after the drives' clock has wrapped.
    deliver(1, block(1, 0.25, -250000U, 0, column(7, 17) + column(8, 9) + column(9, 7), packed(-1.5, 1, ~0U)));
    // One row here is 8 bytes, so 8 bytes before the trigger make the second row the trigger:
    // -250000 us + 0.5 s = 250000 us. Both blocks start at -250000 us, which is -0.5 s from there.
    // The differences must be taken modulo 2^32 to survive the wrap.
    deliver(2, block(2, 0.5, -250000U, 8, column(111, 4) + column(40000, 8), packed(-3, 0.1F, 4, 2.F)));

    const auto headerLines = [](const std::string& end) {
        return headerLine("Feed", 7, 1, end) + headerLine("Feed", 8, 1, end) + headerLine("Feed", 9, 1, end) +
               headerLine("Knife", 111, 2, end) + headerLine("Knife", 40000, 2, end);
    };
    // Feed has one row and Knife two. The missing fields of Feed are filled with blanks, so that
    // Knife's values stay in their columns.
    EXPECT_EQ(savedText(TraceFormat::commaSeparated),
              headerLines(commaEnd) + "-0.500000,-1.5000000000000000,-0.500000,000000,-0.500000,4294967295.0,"
                                      "-0.500000,-3.0,-0.500000,0.1000000014901161,\r\n"
                                      "       ,       ,       ,       ,       ,       ,"
                                      "0.000000,4.0,0.000000,2.0000000000000000,\r\n");
    const std::string blanks = std::string(6, ' ') + " \t " + std::string(5, ' ') + " \t";
    EXPECT_EQ(savedText(TraceFormat::tabSeparated),
              headerLines("") +
                  "-0.500000 \t -1.5000000000000000 \t-0.500000 \t 000000 \t-0.500000 \t 4294967295.0 \t"
                  "-0.500000 \t -3.0 \t-0.500000 \t 0.1000000014901161 \r\n" +
                  blanks + blanks + blanks + "0.000000 \t 4.0 \t0.000000 \t 2.0000000000000000 \r\n");

    trace.config.trigger.object = &winder;
    // Feed becomes the first point. Its block has no bytes before the trigger, so its only sample
    // lies at time 0 instead of -0.5.
    std::swap(trace.config.points[0], trace.config.points[1]);
    EXPECT_THAT(savedText(TraceFormat::commaSeparated), HasSubstr("\r\n0.000000,-1.5"))
        << "without a block of the trigger drive the first block sets the time";
}

TEST_F(Upload, TheTextHasOnlyWhatABlockReallyHolds)
{
    configure({{&feed, position}, {&knife, position}, {&lift, position}, {&winder, position}});
    // The head claims 4294967295 rows, but there is one sample of eight bytes and four bytes of a
    // second, so ROWS=1 is expected. The lowest f64 has 309 digits before the point, which makes
    // the longest number a field must hold.
    deliver(1, block(~0U, NAN, 0, ~0U, column(1, 17), packed(std::numeric_limits<f64>::lowest()) + "half"));
    // One byte short of the 60-byte head, so nothing in it may be read as a column.
    deliver(2, std::string(59, '\1'));
    deliver(3, block(~0U, 1, 0, 0, "", "samples of no column"));
    const std::string text = savedText(TraceFormat::commaSeparated);
    EXPECT_THAT(text, StartsWith(headerLine("Feed", 1, 1, commaEnd) + "0.000000,-17976931348623157"));
    EXPECT_THAT(text, EndsWith("858368.0000000000000000,\r\n"));
    // One header line and one row, hence nothing from drives 2 and 3.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(Upload, RefusesWhatItCannotWrite)
{
    EXPECT_EQ(save(TraceTarget::module, "data"), errorOf(Error::traceNoPoint));
    configure({{&feed, position}, {&knife, position}});
    // There are points now, but no drive has delivered a block.
    EXPECT_EQ(save(TraceTarget::module, "data"), errorOf(Error::noTraceData));

    deliver(1, "data");
    EXPECT_EQ(save(TraceTarget{3}, "data"), errorOf(Error::dataObjectTypeInvalid));
    EXPECT_EQ(save(TraceTarget{-2}, "data"), errorOf(Error::dataObjectTypeInvalid));
    EXPECT_EQ(save(TraceTarget::file, "data", TraceFormat{3}), errorOf(Error::dataObjectFormatInvalid));
    EXPECT_EQ(save(TraceTarget::moduleWithGeneratedName, "", TraceFormat::commaSeparated),
              errorOf(Error::dataObjectFormatInvalid));
    // aimAt had emptied the name, so it was generated again before the format was refused.
    EXPECT_STREQ(trace.data_object.name, "04090506$j");
    EXPECT_EQ(save(TraceTarget::file, ""), errorOf(Error::dataObjectNameMissing));
    // The high byte, 0x1F or 31, is the value that a saved trace module carries at offset 76. The
    // low byte belongs to the module already installed under this name.
    EXPECT_EQ(save(TraceTarget::module, "vrd7cfg").info, 0x1F00U + 11);

    // Drive 1 holds 4 bytes. With ~0U the sum of the block lengths already wraps, to 3. With ~0U -
    // 100 it is still 4294967199, and only the 144 bytes of header and names make it wrap. Either
    // way the save must fail and not allocate the small remainder.
    for (const u32 length : {~0U, ~0U - 100}) { // the second sum wraps only with the header
        machine.drive(2).misreport(Requests{ParId::traceData}.once(), Value::of(length));
        EXPECT_EQ(save(TraceTarget::file, "huge").number, Error::dataModuleNoMemory);
    }

    machine.drive(1).refuse(Requests{ParId::readLastSegment}.once());
    EXPECT_EQ(save(TraceTarget::file, "part", TraceFormat::commaSeparated).par_id, ParId::readLastSegment);
    // No file may remain, neither from the save that broke off while reading nor from any of those
    // refused before.
    EXPECT_TRUE(std::filesystem::is_empty(directory));
    EXPECT_EQ(save(TraceTarget::file, "whole"), done) << "the read that was left open is no obstacle";
}

TEST_F(Upload, EveryCommandEndsWithDoneOrErrorWhicheverCallFails)
{
    configure({{&feed, position}, {&knife, position}});
    deliver(1, block(1500, 1, 0, 0, column(1, 4), std::string(6000, '\1'))); // as text, more than one file buffer
    struct Command {
        u16 subject;
        u16 action;
        TraceTarget target;
        std::string name;
        std::string extension;
        TraceFormat format = TraceFormat::binary;
    };
    // The order matters: each load reads the object that the save before it has written.
    const Command commands[] = {
        {ncPARAMETER_TRACE, ncSAVE, TraceTarget::module, "data"},
        {ncPARAMETER_TRACE, ncSAVE, TraceTarget::file, "data", ".bin"},
        {ncPARAMETER_TRACE, ncSAVE, TraceTarget::file, "data", ".csv", TraceFormat::commaSeparated},
        {ncTRACE_CONF, ncSAVE, TraceTarget::module, "conf"},
        {ncTRACE_CONF, ncLOAD, TraceTarget::module, "conf"},
        {ncTRACE_CONF, ncSAVE, TraceTarget::file, "conf", ".mtc"},
        {ncTRACE_CONF, ncLOAD, TraceTarget::file, "conf", ".mtc"},
    };
    std::set<Error> errors;
    for (const Command& tried : commands) {
        const auto run = [&] {
            // run restores all inputs, clock included, so that repeated saves give the same bytes
            // and can be compared.
            aimAt(tried.target, tried.name, tried.format);
            controller.setCalendar({.year = 2031, .month = 7, .day = 4});
            return outcomeOf(tried.action, tried.subject).number;
        };
        const auto content = [&] {
            // Both places are read whatever the target is. What an earlier command left in the
            // other one is the same before and after, so it does not disturb the comparison.
            return file(tried.name + tried.extension) + std::string{asText(controller.moduleData(tried.name))};
        };
        ASSERT_EQ(run(), Error::none);
        const std::string expected = content();
        for (const char* function : {"RtkWriteFifo", "SM_malloc", "QvmAllocModuleMemory", "ncda_wr", "FileOpen",
                                     "FileRead", "FileDelete", "FileCreate", "FileWrite", "FileClose"}) {
            // Fails the first call of the function, then the second. A function that a command
            // does not call changes nothing, and the run must then end without error and with the
            // full content.
            for (const u32 after : {0, 1}) {
                SCOPED_TRACE(tried.name + tried.extension + " " + function + " " + std::to_string(after));
                controller.fail(function, {.after = after, .times = 1});
                const Error error = run();
                controller.clearFailures();
                errors.insert(error);
                // A failure may be overcome, but then the result must equal that of the
                // undisturbed run.
                EXPECT_TRUE(error != Error::none || content() == expected) << "done, but not all is written";
                // A normal run after each failure shows that no open file, read or taken slot
                // blocks the next command.
                ASSERT_EQ(run(), Error::none);
            }
        }
    }
    // A std::set is traversed in ascending order, so the list stands in the order of the error
    // values. Each of them must have come up at least once.
    EXPECT_THAT(errors,
                ElementsAre(Error::none, Error::dataModuleNoMemory, Error::fileOpenFailed, Error::fileReadFailed,
                            Error::fileCreateFailed, Error::fileWriteFailed, Error::fileCloseFailed,
                            Error::fileDeleteFailed, Error::dataModuleWriteFailed, Error::idleMessageFailed));
}

} // namespace
} // namespace vrd7::host
