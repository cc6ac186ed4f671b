// Kept metadata against hostile sources and a disk that fills: a file the metadata library must
// not parse fails alone with a line that says why, a place never survives keep-no-location, and
// an output being replaced stays whole when its metadata cannot be written.
#include "core/image_conversion.h"

#include "fixtures.h"
#include "metadata_hostile_samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tolvane {
namespace {

using namespace tolvane::testing;

// One fixture type for the suite, whose tests lie in more than one file.
using MetadataSafety = ConversionTest;

TEST_F(MetadataSafety, HostileMetadataFailsItsFileAloneWithAReason) {
    const struct {
        const char* name;
        std::string content;
        bool an_image;  // converts once its metadata is left behind
        const char* reason;
    } cases[] = {
        // A raw camera structure that crashed the library's parser for that format, named as a
        // JPEG: it never reaches it.
        {"holiday.jpg", nested_ciff(100000), false, "not a PNG, JPEG"},
        // Well within one segment's size, but the library copies the value once per entry.
        {"shared.webp", webp_with_exif(exif_sharing_one_value(1000, 50 * 1024)), true,
         "cannot keep the metadata: its EXIF takes"},
        {"large.webp", webp_with_exif(exif_sharing_one_value(1, 100 * 1024)), true,
         "cannot keep the metadata: its EXIF takes"},
        {"many-properties.png",
         png_with_xmp(solid(16, 16, {90, 90, 90}), xmp_packet(many_properties(10000))), true,
         "cannot keep the metadata: it holds more than 4096 XMP properties"},
        {"long-packet.png",
         png_with_xmp(
             solid(16, 16, {90, 90, 90}),
             xmp_packet("<dc:description>" + std::string(1100 * 1024, 'a') + "</dc:description>")),
         true, "cannot keep the metadata: its XMP takes"},
        {"places.jpg", jpeg_with_places(9000), true,
         "cannot keep the metadata: it holds more than 4096 IPTC datasets"},
    };
    for (const auto& c : cases)
        write_file(src / c.name, c.content);
    for (const auto& c : cases)
        expect_metadata_refused(c.name, c.reason, c.an_image);
}

TEST_F(MetadataSafety, MetadataWithinTheLimitsIsKept) {
    // Many properties below the limit, and a packet just below its size.
    write_file(src / "rich.png",
               png_with_xmp(solid(16, 16, {90, 90, 90}),
                            xmp_packet(many_properties(1000) + "<dc:description>" +
                                       std::string(900 * 1024, 'a') + "</dc:description>")));
    write_file(src / "places.jpg", jpeg_with_places(3000));
    settings.set_metadata("keep");
    settings.set_out_format("png");
    ASSERT_EQ(convert("rich.png"), Outcome::ok);
    ASSERT_EQ(convert("places.jpg"), Outcome::ok);
    const std::string rich = read_file(dst / "rich.png");
    EXPECT_NE(rich.find("t:p999"), std::string::npos);
    EXPECT_NE(rich.find(std::string(900 * 1024, 'a')), std::string::npos);
}

// Runs a shell command, answering its standard output.
std::string output_of(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

TEST_F(MetadataSafety, KeepNoLocationLeavesNoPlaceThatExiftoolFinds) {
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh installs it)";
    const struct {
        const char* family;
        const char* tags;
        const char* shown;  // what exiftool shows of it in a source, as "-G1 -s" names it
    } cases[] = {
        {"drone",
         "-XMP-drone-dji:GpsLatitude=48.85 -XMP-drone-dji:GpsLongitude=2.35 "
         "-XMP-drone-dji:AbsoluteAltitude=+120.5",
         "[XMP-drone-dji] GPSLatitude"},
        {"shot", "-XMP-xmpDM:ShotLocation='Pier 4, Brest'", "ShotLocation"},
        {"coverage", "-XMP-dc:Coverage='Brest, France'", "Coverage"},
        {"exif", "-GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E",
         "GPSLatitude"},
        {"iptc", "-IPTC:City=Brest -IPTC:Country-PrimaryLocationName=France", "City"},
        {"photoshop", "-XMP-photoshop:City=Brest -XMP-iptcExt:LocationShownCity=Brest", "City"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.family) + ".jpg";
        gradient(32, 16).jpegsave((src / name).string().c_str());
        const std::string written =
            output_of("exiftool -q -overwrite_original -XMP-dc:Title=Harbour " +
                      std::string(c.tags) + " '" + (src / name).string() + "' 2>&1");
        ASSERT_EQ(written, "") << c.family;
        ASSERT_NE(output_of("exiftool -G1 -s '" + (src / name).string() + "'").find(c.shown),
                  std::string::npos)
            << c.family;
    }
    settings.set_metadata("keep-no-location");
    const char* places[] = {"GPS",  "Latitude", "Longitude", "Altitude", "Location",
                            "City", "Country",  "Coverage",  "State"};
    for (const auto& c : cases) {
        const std::string name = std::string(c.family) + ".jpg";
        ASSERT_EQ(convert(name), Outcome::ok) << c.family;
        const std::string seen = output_of("exiftool -G1 -s '" + (dst / name).string() + "'");
        EXPECT_NE(seen.find("Harbour"), std::string::npos) << c.family << "\n" << seen;
        for (const char* place : places)
            EXPECT_EQ(seen.find(place), std::string::npos) << c.family << ": " << place << "\n"
                                                           << seen;
    }
}

TEST_F(MetadataSafety, AnAvifCarriesItsColourProfileButNoExifBlock) {
    gradient(32, 16)
        .icc_transform("srgb", vips::VImage::option()->set("input_profile", "srgb"))
        .pngsave((src / "photo.png").string().c_str());
    settings.set_out_format("avif");
    for (const char* choice : {"strip", "keep"}) {
        settings.set_metadata(choice);
        settings.set_overwrite(true);
        ASSERT_EQ(convert("photo.png"), Outcome::ok) << choice;
        // The item that holds an EXIF block is typed by that name.
        EXPECT_EQ(read_file(dst / "photo.avif").find("Exif"), std::string::npos) << choice;
        EXPECT_NE(load(dst / "photo.avif").get_typeof("icc-profile-data"), 0u) << choice;
    }
}

}  // namespace
}  // namespace tolvane
