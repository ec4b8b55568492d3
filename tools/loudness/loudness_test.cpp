// The loudness check on small made-up sound sets: it passes a balanced set and names each
// sound that strays, and a set it cannot read is an error of its own.
#include "dsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One tone to synthesise and list. The gain is baked into the WAVE samples, while volume goes only
// into the JSON, so a case can set file peak and played loudness apart. Cases fill the fields by
// position, so their order matters.
struct Clip {
    std::string name;
    double gain;  // of the tone, 1.0 = full scale
    bool loop = false;
    double volume = 1.0;
    double hz = 1000.0;
};

struct Result {
    // The tool's exit status, or -1 when it did not exit normally.
    int status;
    std::string out;
};

// Writes the clips and their list to a scratch directory, runs the real tool on them through the
// shell and returns what it printed. A non-empty list_override replaces the generated JSON, but
// the clips are still written.
Result check(const std::vector<Clip>& clips, const std::string& list_override = "") {
    // The process id keeps test processes running at once apart; calls within one process share
    // the path, hence the wipe first.
    const fs::path dir = fs::temp_directory_path() / ("loudness_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string list = R"({"name": "Manager", "children": [{"name": "Sounds", "components": [{"type": "SoundManager", "sounds": [)";
    for (std::size_t k = 0; k < clips.size(); ++k) {
        const Clip& c = clips[k];
        synth::Buf b(synth::samples_for(2.0));
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = c.gain * std::sin(2.0 * synth::kPi * c.hz * static_cast<double>(i) / synth::kRate);
        const auto bytes = synth::encode_wav(b);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the tool reads it.
        std::ofstream(dir / (c.name + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        list += std::string(k ? ", " : "") + R"({"name": ")" + c.name + R"(", "clip": ")" + c.name +
                R"(", "volume": )" + std::to_string(c.volume) + R"(, "loop": )" + (c.loop ? "true" : "false") + "}";
    }
    list += "]}]}]}";
    std::ofstream(dir / "Manager.json") << (list_override.empty() ? list : list_override);
    // Standard error joins the table in out.txt, because the tool names strays there.
    const std::string cmd = std::string(LOUDNESS_TOOL) + " '" + dir.string() + "' '" + (dir / "Manager.json").string() +
                            "' >'" + (dir / "out.txt").string() + "' 2>&1";
    const int st = std::system(cmd.c_str());
    std::ifstream in(dir / "out.txt");
    std::string out((std::istreambuf_iterator<char>(in)), {});
    fs::remove_all(dir);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

const double kDb = std::pow(10.0, 1.0 / 20.0);  // one dB as a gain

}  // namespace

TEST(LoudnessCheck, PassesABalancedSetAndNamesEachStray) {
    const double g = 0.1;  // -23 LUFS
    struct Case {
        const char* what;
        std::vector<Clip> clips;
        int status;
        // Quoted, since the table prints every name bare and only a complaint puts it in quotes;
        // empty when nothing should be named.
        const char* named;
    };
    // The "hot" tone peaks near -0.4 dBTP, but volume 0.03 plays it about 11 LU under the median,
    // inside the 12 LU floor, so only its peak fails. Women at 230 and 250 Hz have a median of
    // 240, so a girl needs 276 Hz: 300 passes and 270 fails.
    const Case cases[] = {
        {"balanced", {{"a", g}, {"b", g * kDb * kDb}, {"c", g / kDb}, {"amb", g / std::pow(kDb, 6), true}}, 0, ""},
        {"a one-shot 5 LU under the rest", {{"a", g}, {"b", g}, {"quiet", g / std::pow(kDb, 5)}}, 1, "\"quiet\""},
        {"a loop over the one-shots' median", {{"a", g}, {"b", g}, {"amb", g * 2 * kDb, true}}, 1, "\"amb\""},
        {"a loop 13 LU under it", {{"a", g}, {"b", g}, {"amb", g / std::pow(kDb, 13), true}}, 1, "\"amb\""},
        {"a loud file played at a low volume", {{"a", g}, {"b", g}, {"music", g * 4, true, 0.25}}, 0, ""},
        {"a clip whose true peak is over -1 dBTP", {{"a", g}, {"b", g}, {"hot", 0.95, true, 0.03}}, 1, "\"hot\""},
        // Speakers are the synthesiser's: a girl's line must be 15 % over the women's median.
        {"a girl above the women", {{"girlhappy", g, false, 1, 300}, {"femaledate", g, false, 1, 230}, {"femalelove", g, false, 1, 250}}, 0, ""},
        {"a girl at a woman's pitch",
         {{"girlhappy", g, false, 1, 270}, {"femaledate", g, false, 1, 230}, {"femalelove", g, false, 1, 250}}, 1, "\"girlhappy\""},
        {"a boy at a woman's pitch", {{"boyyeh", g, false, 1, 220}, {"femaledate", g, false, 1, 230}}, 1, "\"boyyeh\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = check(c.clips);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find("LUFS"), std::string::npos) << "prints the table";
        EXPECT_NE(r.out.find("dBTP"), std::string::npos) << "with the true peaks";
        if (*c.named) {
            EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
        }
    }
}

TEST(LoudnessCheck, UnreadableInputIsItsOwnError) {
    EXPECT_EQ(check({{"a", 0.1}}, "{not json").status, 2);
    EXPECT_EQ(check({{"a", 0.1}}, R"({"components": []})").status, 2);
    // With no "clip" key the name is used, so "a" finds its file and "gone" does not.
    const Result missing = check(
        {{"a", 0.1}}, R"({"components": [{"type": "SoundManager", "sounds": [{"name": "a"}, {"name": "gone"}]}]})");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("gone.wav"), std::string::npos) << missing.out;
}
