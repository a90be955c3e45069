// Writes the seed corpora of the fuzz targets from the test fixtures, from small members made by
// the image builder's encoder, and from the regression images (tests/fixtures/regress/*.exe).
//   make_seeds OUTDIR    writes OUTDIR/header, OUTDIR/decode and OUTDIR/image
#include "lzh_encoder.h"
#include "support/image_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const char* const FIXTURES[] = {"lh5.lzh", "lh6.lzh", "lh7.lzh"};

// Numbers the files from seed0 in the order of the Add calls. A second run into the same directory
// overwrites files with the same number, but higher-numbered ones from a longer run stay.
class SeedWriter {
  public:
    explicit SeedWriter(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }
    void Add(const std::string& bytes) {
        std::ofstream out(dir_ / ("seed" + std::to_string(next_++)), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

  private:
    fs::path dir_;
    int next_ = 0;
};

// Always starts at the beginning of the fixture, so a shorter text is a prefix of a longer one.
// Asking for more than the fixture holds returns all of it.
std::string Text(size_t size) {
    const std::string mixed = Fixture("mixed.txt");
    return mixed.substr(0, size);
}

std::string Encode(const std::string& data, qbuild::Method method) {
    std::vector<uint8_t> packed =
        qbuild::EncodeLzh({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, method);
    return std::string(packed.begin(), packed.end());
}

// The method character goes into the member, while the enum value picks the encoder, so the two
// must agree. The last arm serves '7'.
MemberSpec Packed(const std::string& name, char method, const std::string& data) {
    const qbuild::Method m = method == '5'   ? qbuild::Method::LH5
                             : method == '6' ? qbuild::Method::LH6
                                             : qbuild::Method::LH7;
    return PackedMember(name, method, data, Encode(data, m));
}

// Built as an empty stored member, then relabelled, so it carries no data.
MemberSpec Directory(const std::string& name) {
    MemberSpec m = StoredMember(name, "");
    m.method = 'd';
    return m;
}

// The small members the image seeds are made of.
std::vector<MemberSpec> SmallMembers() {
    // Covers three compressed methods, both path separators, one-byte and empty files, and a
    // directory. FAR.BIN holds the same 300 characters twice, which offers the encoder a repeat
    // 300 bytes back.
    return {
        Packed("README.TXT", '5', Text(600)),
        Packed("DOCS\\GUIDE.TXT", '6', Text(1500)),
        Packed("DATA/FAR.BIN", '7', Text(300) + Text(300)),
        StoredMember("ONE.TXT", "1"),
        StoredMember("EMPTY.TXT", ""),
        Directory("DIR\\SUB\\"),
    };
}

// The decode target's form of a member: mode byte, 20-bit size in three bytes, packed bytes.
std::string DecodeSeed(const MemberSpec& m, bool notice = false) {
    // The position in this string becomes mode bits 0-2, so the order must match the first six
    // entries of METHODS in the decode target. Method '6' gives 3, and '5' as a notice gives 2 |
    // 0x08 = 0x0A.
    static const std::string METHODS = "04567d";
    const size_t index = METHODS.find(m.method);
    // An explicit unpackedSize wins over the real data length, so a member can claim a size that
    // differs from its data.
    const uint32_t size = m.unpackedSize ? *m.unpackedSize : static_cast<uint32_t>(m.data.size());
    std::string seed;
    seed.push_back(static_cast<char>(index | (notice ? 0x08 : 0)));
    // Low byte first: 1500 is 0x05DC and is written as DC 05 00. The target keeps only the low
    // four bits of the third byte, so the largest size that survives is 1048575.
    seed.push_back(static_cast<char>(size & 0xFF));
    seed.push_back(static_cast<char>((size >> 8) & 0xFF));
    seed.push_back(static_cast<char>((size >> 16) & 0x0F));
    // A stored member without packed bytes of its own uses its data as they are.
    seed += m.method == '0' && m.packed.empty() ? m.data : m.packed;
    return seed;
}

// The image target's form of an image: everything from the configuration block on.
std::string ImageSeed(const std::string& image) {
    // The target puts 512 zero bytes in front of its input, so the same number is cut off here to
    // keep every later offset unchanged. An image of 512 bytes or less gives an empty seed.
    return image.size() > 512 ? image.substr(512) : std::string();
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    SeedWriter header(out / "header");
    SeedWriter decode(out / "decode");
    SeedWriter image(out / "image");

    std::vector<MemberSpec> small = SmallMembers();
    for (const char* name : FIXTURES) {
        header.Add(Fixture(name));
        for (const MemberSpec& m : FixtureMembers(name)) {
            decode.Add(DecodeSeed(m));
        }
    }
    for (const MemberSpec& m : small) {
        decode.Add(DecodeSeed(m));
    }
    // The true argument sets the notice bit, so the target decodes this member into msgBuf instead
    // of a file.
    decode.Add(DecodeSeed(Packed("!", '5', "Install this? " + Text(200)), true));

    // Names that try to leave the destination, and variables.
    std::vector<MemberSpec> names = {
        StoredMember("C:\\WINDOWS\\X.INI", "x"),
        StoredMember("\\ROOT.TXT", "r"),
        StoredMember("..\\..\\UP.TXT", "u"),
        StoredMember("A/B\xFF"
                     "C\\D.TXT",
                     "m"),
        StoredMember("%WinDir%\\W.INI", "w"),
        StoredMember("%Search%\\S.DLL", "s"),
        StoredMember("%WORK%X\\T.TMP", "t"),
        StoredMember("%ProgramFiles%\\P\\P.EXE", "p"),
        StoredMember("Z:\\ETC\\PASSWD", "z"),
        StoredMember(std::string(200, 'L'), "l"),
        StoredMember("\x81\\\x95\\.TXT", "k"),
        StoredMember(".\\.\\..\\.", "d"),
    };
    ImageSpec plain;
    plain.members = small;
    ImageSpec checked = plain;
    checked.flags = 0x04 | 0x02;
    checked.attrMode = 1;
    // Inserted in front, so the notice member comes before all the ordinary ones.
    checked.members.insert(checked.members.begin(), Packed("!", '5', "Notice text"));
    ImageSpec twice = plain;
    // These are the image target's own driver bits: 0x40 extracts a second time over the first
    // result, and 0x80 sets keepNewer.
    twice.flags = 0x40 | 0x80;
    twice.defaultDir = "%WORK%\\DEST";
    twice.runCommand = "README.TXT /x";
    ImageSpec hostile;
    hostile.members = names;
    hostile.defaultDir = "C:\\DEST";
    for (const ImageSpec* desc : {&plain, &checked, &twice, &hostile}) {
        const std::string bytes = BuildImage(*desc);
        image.Add(ImageSeed(bytes));
        // The archive alone, for the header reader.
        std::string archive;
        for (const MemberSpec& m : desc->members) {
            archive += BuildMember(m);
        }
        // A zero where the next header size would stand marks the end of an LHA archive, so the
        // reader meets a proper end after the last member.
        header.Add(archive + '\0');
    }
    for (const char* name : {"lh6.lzh", "lh7.lzh"}) {
        // The fixtures are bare archives, so their members are rebuilt into an image that has the
        // configuration block the target expects in front.
        ImageSpec fixture;
        fixture.members = FixtureMembers(name);
        image.Add(ImageSeed(BuildImage(fixture)));
    }
    const fs::path regress = fs::path(QUORVANE_SOURCE_DIR) / "tests/fixtures/regress";
    // The directory is optional. Its files come last because directory iteration has no fixed
    // order; the seeds numbered before them keep their numbers.
    if (fs::is_directory(regress)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(regress)) {
            if (entry.path().extension() == ".exe") {
                image.Add(ImageSeed(ReadBytes(entry.path())));
            }
        }
    }
    return 0;
}
