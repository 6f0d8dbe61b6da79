// Parameter sequences, from the caller's elements to the entries in the drive.
#include "tests/nc_manager/transfer/drive_data_rig.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

ParValueEntry element(ParId id, const Value& value)
{
    ParValueEntry entry{id};
    copyBytes(entry.value, value.bytes());
    return entry;
}

class Sequences : public DriveDataTest {
protected:
    template <typename Element>
    datbl_user sequenceOf(const std::vector<Element>& elements, ParListFormat format = ParListFormat::value)
    {
        const auto* bytes = reinterpret_cast<const u8*>(elements.data());
        datbl_user record = inMemory({bytes, elements.size() * sizeof(Element)}, 2);
        record.element_format = raw(format);
        return record;
    }

    bool download(datbl_user record, u16 options = 0)
    {
        return transfer(ncPARAMETER_SEQUENCE, ncDOWNLOAD | options, record);
    }

    Buffer stored() { return drive.block(ParId::sequenceData, 2); }
};

TEST_F(Sequences, AllFormatsGiveTheSameEntries)
{
    u8 mode = 7;
    Value start = Value::of(i32{0x01020304}, u8{5});
    const datbl_user records[] = {
        sequenceOf<ParAddressEntry>({{ParId::controllerMode, 0, &mode}, {ParId::startAbsolute, 0, &start}},
                                    ParListFormat::address),
        sequenceOf<ParValueEntry>({element(ParId::controllerMode, Value::of(mode, u8{0xEE})),
                                   element(ParId::startAbsolute, Value::of(i32{0x01020304}, u8{5}, u8{0xEE}))}),
        sequenceOf<ParTextEntry<14>>({{ParId::controllerMode, "7"}, {ParId::startAbsolute, "0x01020304 5"}},
                                     ParListFormat::longText),
    };
    for (datbl_user record : records) {
        drive.setBlock(ParId::sequenceData, {}, 2);
        ASSERT_TRUE(transfer(ncPARAMETER_SEQUENCE, ncDOWNLOAD, record));
        EXPECT_THAT(stored(), ElementsAre(0x48, 1, 7, 0, 0, 0, 115, 0, 4, 3, 2, 1, 0, 0, 5, 0, 0, 0));
        EXPECT_EQ(record.sent_length, 18U);
    }

    datbl_user cutOff = sequenceOf<ParTextEntry<10>>({{ParId::controllerMode, "7"}, {}}, ParListFormat::shortText);
    --cutOff.length;
    EXPECT_TRUE(download(cutOff));
    EXPECT_THAT(stored(), ElementsAre(0x48, 1, 7, 0, 0, 0));
}

TEST_F(Sequences, AnExtensionThatDoesNotFitOpensTheNextRequest)
{
    std::vector<ParValueEntry> elements(39, element(ParId::maxSpeedPos, Value::of(1.0F)));
    elements.push_back(element(ParId::startAbsolute, Value::of(i32{9}, u8{5})));
    ASSERT_TRUE(download(sequenceOf(elements)));
    EXPECT_THAT(writtenIds(), ElementsAre(544, 1071));
    EXPECT_EQ(drive.writes().back().value(), Value::of(u16{0}, u8{5}));
    EXPECT_THAT(stored(), SizeIs(41 * 6));
}

TEST_F(Sequences, OnlyTheValueOfAFunctionBlockIsCutToOneEntry)
{
    const Value six = Value::of(u32{0x04030201}, u16{0x0605}); // the length of a ParID without descriptor
    ASSERT_TRUE(download(sequenceOf<ParValueEntry>({element(ParId{0xF7FF}, six), element(ParId{0x7FF}, six)}),
                         ncRESERVED_PAR_IDS));
    EXPECT_THAT(stored(), ElementsAre(0xFF, 0xF7, 1, 2, 3, 4, 0xFF, 7, 1, 2, 3, 4, 0, 0, 5, 6, 0, 0));
}

TEST_F(Sequences, AFaultyElementIsNamed)
{
    const ParValueEntry good = element(ParId::maxSpeedPos, {});
    const ParId reserved = instanceParId(ParId::latchMode, 0);
    const ParTextEntry<10> goodText{ParId::maxSpeedPos, "1"};
    ParTextEntry<10> endless{ParId::maxSpeedNeg};
    std::ranges::fill(endless.text, '1');
    const std::pair<datbl_user, err_rec> cases[] = {
        {sequenceOf<ParValueEntry>({good}, ParListFormat::plain), errorOf(Error::sequenceFormatInvalid)},
        {sequenceOf<ParValueEntry>({good, {reserved}}), errorOf(Error::parIdReserved, 2, reserved)},
        {sequenceOf<ParValueEntry>({good, {ParId::orderText}}),
         errorOf(Error::sequenceDataTooLong, 1, ParId::orderText)},
        {sequenceOf<ParAddressEntry>({{ParId::maxSpeedPos}}, ParListFormat::address),
         errorOf(Error::sequenceParAddressZero, 0, ParId::maxSpeedPos)},
        {sequenceOf<ParTextEntry<10>>({goodText, endless}, ParListFormat::shortText),
         errorOf(Error::sequenceTextTooLong, 1, ParId::maxSpeedNeg)},
        {sequenceOf<ParTextEntry<10>>({goodText, goodText, {ParId::moduleDate, "1"}}, ParListFormat::shortText),
         errorOf(Error::sequenceTextParInvalid, 2, ParId::moduleDate)},
    };
    for (const auto& [record, error] : cases) {
        EXPECT_FALSE(download(record));
        EXPECT_THAT(errors(), ElementsAre(error));
        EXPECT_THAT(drive.log(), IsEmpty());
    }
    EXPECT_TRUE(download(cases[1].first, ncRESERVED_PAR_IDS));
}

TEST_F(Sequences, OneActionCanDownloadAndInitialise)
{
    for (VRD7AXIS_typ* requester : {&axis, &virtualAxis}) {
        const f32 speed = requester == &axis ? 11 : 22;
        datbl_user record = sequenceOf<ParValueEntry>({element(ParId::maxSpeedPos, Value::of(speed))});
        ASSERT_TRUE(transfer(ncPARAMETER_SEQUENCE, ncINIT_DOWNLOAD, record, requester));
        EXPECT_EQ(drive.writes().back(),
                  write(requester == &axis ? ParId::sequenceInit : ParId::sequenceInitVirtual, 2));
        EXPECT_TRUE(machine.runUntil([&] { return record.initialised != 0; }));
        EXPECT_EQ(drive.number(ParId::maxSpeedPos), speed);
    }
}

TEST_F(Sequences, ItsParametersAreTracedOnRequest)
{
    const datbl_user record = sequenceOf<ParValueEntry>({element(ParId::actualPosition, Value::of(4711))});
    const auto traced = [] { return tracedValues(TraceEvent{toNumber(ParId::actualPosition)}); };
    ASSERT_TRUE(download(record));
    EXPECT_THAT(traced(), IsEmpty());
    ASSERT_EQ(machine.action(&machine.netGlobal(), ncNETWORK_CONTROL, ncTRACE_DOWNLOADS_ON), ncOK);
    ASSERT_TRUE(download(record));
    EXPECT_THAT(traced(), ElementsAre(4711));
}

} // namespace
} // namespace vrd7::host
