#include "platform/anchor.h"
#include "platform/nc_global.h"
#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using Modules = BareController;
using testing::ElementsAreArray;

constexpr u8 camType = 27;

ByteVector copyOf(Bytes bytes)
{
    return {bytes.begin(), bytes.end()};
}

void* inModuleMemory(const ByteVector& image)
{
    void* block = nullptr;
    EXPECT_EQ(QvmAllocModuleMemory(kx::userMemory, image.size(), &block), kx::ok);
    std::memcpy(block, image.data(), image.size());
    return block;
}

TEST(ModuleName, KeepsUpToTenCharactersInTheirCase)
{
    kx::PackedName packed{};
    char text[kx::maxModuleNameLength + 1];
    for (const char* name : {"a", "A", "$", "zzzzzzzzzz", "$$XtvEtxEn", "vrd7_mc"}) {
        ASSERT_EQ(conv_asc2qvstr(name, &packed), kx::ok) << name;
        ASSERT_EQ(conv_qvstr2asc(&packed, text), kx::ok) << name;
        EXPECT_STREQ(text, name);
    }
    for (const char* name : {"", "elevenchars", "a b", "a.b"})
        EXPECT_NE(conv_asc2qvstr(name, &packed), kx::ok) << name;
}

TEST(ModuleImage, HasTheLayoutOfADataModule)
{
    const ByteVector image = buildNcDataModule("cam", camType, ByteVector(421, 7), 0x1234);
    const Bytes bytes{image};
    EXPECT_EQ(image.size(), 520u);
    EXPECT_THAT(copyOf(bytes.first(4)), ElementsAre(0x2B, 0x97, 'F', 2));
    EXPECT_THAT(copyOf(bytes.subspan(13, 5)), ElementsAre(3, 0, 0, 2, 8));
    EXPECT_THAT(copyOf(bytes.subspan(32, 16)), ElementsAreArray({0, 0, 0, 48, 0, 0, 0, 88, 0, 0, 0, 88, 0, 0, 1, 253}));
    EXPECT_THAT((ByteVector{image[48], image[54], image[76], image[77], image[88]}),
                ElementsAre(0x12, 0x34, camType, 0x80, 7));
    EXPECT_EQ(buildNcDataModule("cam", camType, ByteVector(420)).size(), 512u);
}

TEST(ModuleImage, SectionsAreFoundFromTheHeaderAlone)
{
    const ByteVector inner = buildModuleImage({.name = "inner", .sections = {{1}, ByteVector(1000, 2), {}}});
    const ByteVector outer = buildModuleImage({.name = "outer", .sections = {inner}});
    const u8* nested = nullptr;
    const u8* data = nullptr;
    ASSERT_EQ(MO_read(outer.data(), 1, 0, &nested), kx::ok);
    ASSERT_EQ(MO_read(nested, 2, 999, &data), kx::ok);
    EXPECT_EQ(*data, 2);
    EXPECT_NE(MO_read(nested, 2, 1000, &data), kx::ok);
    EXPECT_EQ(MO_read(nested, 3, 0, &data), kx::ok);
    EXPECT_NE(MO_read(nested, 4, 0, &data), kx::ok);

    ByteVector head = copyOf(Bytes{inner}.first(384));
    u32 length = 0;
    EXPECT_EQ(MO_section_lng(head.data(), 2, &length), kx::ok);
    EXPECT_EQ(length, 1000u);
    head[44] = 1; // the section now ends far behind the image
    EXPECT_EQ(MO_section_lng(head.data(), 2, &length), kx::invalidImage);
}

TEST_F(Modules, BothInterfacesShowTheTableInLoadOrder)
{
    controller.install(buildNcDataModule("second", camType, {1}));
    controller.install(buildNcDataModule("gone", camType, {1}));
    controller.install(buildModuleImage({.name = "first", .version = 0x1234, .type = kx::systemModule}), 3);
    controller.removeModule("gone");

    std::vector<std::string> names;
    for (kx::ModuleHandle module = _moGetFirst(); module != nullptr; module = _moGetNext(module))
        names.push_back(_moGetNameRef(module));
    EXPECT_THAT(names, ElementsAre("second", "first"));

    const kx::ModuleHandle module = _moFindByName("first");
    EXPECT_THAT((ByteVector{_moGetVersion(module), _moGetRevision(module), _moGetType(module), _moGetMemType(module)}),
                ElementsAre(0x12, 0x34, 'O', 3));
    kx::SystemTable table{};
    ASSERT_EQ(_SS_get_tab(kx::moduleTable, &table), kx::ok);
    EXPECT_EQ(_MO_modul_search("first"), &table.base[_moHandleToDataObjId(module) - 1]);
    u8 memoryType = 0;
    EXPECT_EQ(MEM_gettyp(module->image, &memoryType), kx::ok);
    EXPECT_EQ(memoryType, 3);

    u32 offset = 0;
    u8 ncType = 0;
    ASSERT_EQ(_moOffset(_moGetFirst(), kx::infoSection, &offset), kx::ok);
    EXPECT_EQ(_moReadS(_moGetFirst(), offset + 28, &ncType, 1), kx::ok);
    EXPECT_EQ(ncType, camType);
    EXPECT_NE(_moReadS(_moGetFirst(), 1000, &ncType, 1), kx::ok);
}

TEST_F(Modules, AnInstallChecksTheImageAndReplacesItsNamesake)
{
    const u32 ident = controller.install(buildNcDataModule("cam", camType, {1}));
    void* image = inModuleMemory(buildNcDataModule("cam", camType, ByteVector(600, 2)));
    static_cast<u8*>(image)[88 + 599] = 3;
    kx::ModuleHandle module = nullptr;
    EXPECT_EQ(_QV_installEx(image, 0, 0, &module), kx::wrongChecksum);

    EXPECT_EQ(MO_chk_checksum(image, kx::writeChecksum), kx::ok);
    EXPECT_EQ(MO_chk_checksum(image, kx::writeChecksum), kx::ok);
    _moAttach(_moFindByName("cam"));
    EXPECT_NE(_QV_installEx(image, 0, 0, &module), kx::ok);
    _moDetach(_moFindByName("cam"));

    u32 index = 0;
    ASSERT_EQ(_QV_install(image, 0, &index, &module), kx::ok);
    EXPECT_EQ(index + 1, ident);
    EXPECT_NE(QvmFreeModuleMemory(image), kx::ok);
    EXPECT_EQ(controller.allocatedBlockCount(), 0u);

    ASSERT_EQ(_CopyQvmModuleByName("cam", "copy"), kx::ok);
    controller.stop();
    EXPECT_EQ(controller.moduleData("cam").back(), 3);
    EXPECT_EQ(copyOf(controller.moduleData("copy")), copyOf(controller.moduleData("cam")));
}

TEST_F(Modules, NcDataModulesAreFoundByTypeAndWrittenWithinBounds)
{
    controller.install(buildNcDataModule("cam", camType, {1, 2, 3, 4}));
    u32 ident = 0;
    EXPECT_NE(ncda_id(camType + 1, "cam", &ident), kx::ok);
    EXPECT_NE(ncda_id(camType, "other", &ident), kx::ok);
    ASSERT_EQ(ncda_id(camType, "cam", &ident), kx::ok);

    const u8 bytes[] = {8, 9};
    EXPECT_EQ(ncda_wr(ident, bytes, 2, 2), kx::ok);
    EXPECT_NE(ncda_wr(ident, bytes, 2, 3), kx::ok);
    EXPECT_NE(ncda_wr(ident, bytes, 2, 0xFFFFFFFF), kx::ok);
    EXPECT_NE(ncda_wr(ident + 1, bytes, 2, 0), kx::ok);

    const u8* data = nullptr;
    u32 length = 0;
    ASSERT_EQ(ncda_inf(ident, &data, &length, nullptr), kx::ok);
    EXPECT_THAT(copyOf({data, length}), ElementsAre(1, 2, 8, 9));
}

using NcGlobal = BareController;

template <typename T>
void putAddress(u8* at, T* address)
{
    store({at, 4}, Addr32<T>{address});
}

TEST_F(NcGlobal, WalksTheChainToTheManager)
{
    void* out = &out;
    EXPECT_EQ(ncalloc(0, 0, 0, 0, &out), Status::noManager);
    EXPECT_EQ(out, nullptr);

    u8* foreign = static_cast<u8*>(controller.allocate(125)) + 1;
    u8* own = foreign + 62;
    foreign[1] = 0x90;
    (*GetRpsAnchorAddress(0))->firstNcElement = foreign;
    EXPECT_EQ(ncaccess(0, "Axis", &out), Status::noManager);
    putAddress(foreign + 10, own);
    own[1] = 128;
    EXPECT_EQ(ncalloc(0, 0, 0, 0, &out), Status::managerNotStarted);

    u8* list = &controller.make<u8>();
    putAddress(own + 2, list);
    putAddress(
        own + 6, +[](u16 net, u16 node, u16 type, u16 sub, void** result, void* ncList) {
            *result = ncList;
            return static_cast<Status>(net * 1000 + node * 100 + type * 10 + sub);
        });
    putAddress(
        own + 44, +[](u16 mode, const char* name, void** result, void* ncList) {
            *result = ncList;
            return static_cast<Status>(mode * 10 + std::strlen(name));
        });
    EXPECT_EQ(raw(ncalloc(1, 2, 3, 4, &out)), 1234);
    EXPECT_EQ(out, list);
    EXPECT_EQ(raw(ncaccess(7, "Axis", &out)), 74);
    EXPECT_EQ(out, list);
}

TEST_F(NcGlobal, AnActionGoesThroughTheObjectsActionRecord)
{
    u8* user = static_cast<u8*>(controller.allocate(4));
    static u8* object;
    object = static_cast<u8*>(controller.allocate(12));
    u8* actions = static_cast<u8*>(controller.allocate(16));
    EXPECT_EQ(ncaction(user, 1, 2), Status::noObject);
    putAddress(user, object);
    EXPECT_EQ(ncaction(user, 1, 2), Status::badHandle);
    putAddress(object + 4, object);
    EXPECT_EQ(ncaction(user, 1, 2), Status::noActionFunction);

    putAddress(object + 8, actions);
    actions[0] = 3;
    putAddress(
        actions + 4, +[](void* target, u16 subject, u16 action) {
            EXPECT_EQ(target, object);
            return static_cast<Status>(subject * 10 + action);
        });
    EXPECT_EQ(raw(ncaction(user, 1, 2)), 12);
}

} // namespace
} // namespace vrd7::host
