// The string tables: which language the system asks for, English as the fallback, the run's
// language from --lang or the stored choice, and the content check of every language.
#include "engine/Strings.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using harness::json;

namespace {

// A folder of tables: English, Spanish and Brazilian Portuguese.
struct Tables {
    // The tables behind pt::strings() are shared by the whole test process, so building this
    // fixture swaps them for the three small ones and the destructor must swap them back. mkdtemp
    // rewrites the X's of its argument in place, which is why the template is a writable array and
    // not a string literal.
    Tables() {
        char tmpl[] = "/tmp/pairtales-strings-XXXXXX";
        dir = mkdtemp(tmpl);
        write("languages.json", R"([{"code": "en", "name": "English"}, {"code": "es", "name": "Español"},
                                    {"code": "pt-BR", "name": "Português"}])");
        write("en.json", R"({"hello": "Hello", "name": "Pair Tales", "level": "Level {n}"})");
        // The null here and the ids left out of pt-BR.json below are two different gaps: an id
        // present without a text, and an id that is absent. Both must end in the English text.
        write("es.json", R"({"hello": "Hola", "name": null, "level": "Nivel {n}"})");
        write("pt-BR.json", R"({"level": "Nível {n}"})");
        pt::strings().load(dir.string());
    }
    ~Tables() {
        // The folder can go first, since the load that follows reads the shipped tables. Without
        // that load, later tests in this process would still see the three-language set.
        fs::remove_all(dir);
        pt::strings().load(PT_DATA_DIR "/strings");
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // load right after it reads the full text. An existing file of that name is replaced.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};

} // namespace

TEST(Strings, SystemLocaleMatchesOurLanguages) {
    Tables t;
    struct Case {
        std::map<std::string, std::string> env;
        const char* want;
    };
    // The rows pin the precedence: LC_MESSAGES and LC_ALL each win over LANG, and LANGUAGE wins
    // over LANG unless the locale is C. In "fr:es:en" there is no fr table here, so the answer is
    // es.
    const Case cases[] = {
        {{}, "en"},
        {{{"LANG", "es_MX.UTF-8"}}, "es"},
        {{{"LANG", "pt_BR.UTF-8"}}, "pt-BR"},
        {{{"LANG", "pt_PT.UTF-8"}}, "pt-BR"}, // our one Portuguese
        {{{"LANG", "zh_CN.UTF-8"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
        {{{"LANG", "es_ES.UTF-8"}, {"LC_ALL", "pt_BR"}}, "pt-BR"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:es:en"}}, "es"}, // first of the list we have
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "es"}}, "en"},           // LANGUAGE is not read under C
        {{{"LC_ALL", "POSIX"}, {"LANG", "es_ES"}}, "en"},
    };
    for (auto& c : cases) {
        // The lookup answers from the case's own map, with nullptr for a variable that is not set,
        // so the machine's environment plays no part. The pointers stay good because the map
        // outlives the call.
        std::string got = pt::strings().fromSystem([&](const char* n) {
            auto it = c.env.find(n);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        std::string said;
        for (auto& [k, v] : c.env)
            said += k + "=" + v + " ";
        EXPECT_EQ(got, c.want) << said;
    }
}

TEST(Strings, MissingAndNullFallBackToEnglishAndUnknownIdsReadAsThemselves) {
    Tables t;
    ASSERT_TRUE(pt::strings().setLanguage("es"));
    EXPECT_EQ(pt::strings().get("hello"), "Hola");
    EXPECT_EQ(pt::strings().get("name"), "Pair Tales"); // null: English on purpose
    EXPECT_EQ(pt::strings().get("level", "3"), "Nivel 3");
    EXPECT_EQ(pt::strings().get("no.such.id"), "no.such.id");
    ASSERT_TRUE(pt::strings().setLanguage("pt-BR"));
    EXPECT_EQ(pt::strings().get("hello"), "Hello"); // missing: English
    // A refused code must leave the current language alone, so the next line still finds pt-BR.
    EXPECT_FALSE(pt::strings().setLanguage("xx"));
    EXPECT_EQ(pt::strings().language().code, "pt-BR");
}

TEST(Strings, ATableThatDoesNotParseIsNamed) {
    Tables t;
    // The constructor has already loaded a good es.json; this cuts the file off after the colon,
    // so only the second load can fail.
    t.write("es.json", "{\"hello\": ");
    try {
        pt::strings().load(t.dir.string());
        // FAIL returns from the test instead of throwing, so the handler below does not swallow
        // it.
        FAIL() << "a broken table was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("es.json"), std::string::npos) << e.what();
    }
}

// The run's language: --lang over the stored choice over the system.
TEST(Strings, LanguageOfARunComesFromLangThenTheStoredChoiceThenTheSystem) {
    const std::string title = "/Manager/Canvas/LevelInfoPanel/LevelTitle",
                      name = "/Manager/Canvas/LevelInfoPanel/LevelName";
    harness::Game g;
    auto ja = g.run("wait 0.1\n", {"--lang", "ja"});
    ASSERT_EQ(ja.status, 0) << ja.err;
    EXPECT_EQ(ja.component(title, "Text")["text"], "火をけそう！");
    EXPECT_EQ(ja.component(name, "Text")["text"], "レベル1");

    // The value counts from one: es comes second in the list "en, es, pt-BR" that the error
    // further down quotes.
    g.setPrefs({{"Language", 2}}); // Español
    auto stored = g.run("wait 0.1\n");
    EXPECT_EQ(stored.component(title, "Text")["text"], "¡Apaga el fuego!");
    EXPECT_EQ(stored.component(name, "Text")["text"], "Nivel 1");
    // Spanish is still stored from the step above, so German here shows that --lang wins over a
    // stored choice.
    auto forced = g.run("wait 0.1\n", {"--lang", "de"});
    EXPECT_EQ(forced.component(title, "Text")["text"], "Lösch das Feuer!");

    auto bad = harness::exec(
        {"--headless", "--lang", "xx", "--seconds", "0.1", "--prefs", (g.dir() / "p2.json").string()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown language 'xx' (one of en, es, pt-BR"), std::string::npos) << bad.err;

    // A preferences file of its own keeps the stored Spanish out, and the emptied variables keep
    // the host's values from outranking LANG.
    auto fromSystem = harness::exec({"--headless", "--scene", "Menu", "--seconds", "0.1", "--prefs",
                                     (g.dir() / "p3.json").string(), "--dump", (g.dir() / "d.json").string()},
                                    {"LANG=ru_RU.UTF-8", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="});
    ASSERT_EQ(fromSystem.status, 0) << fromSystem.err;
    json dump = json::parse(harness::slurp(g.dir() / "d.json"));
    bool found = false;
    for (auto& o : dump["objects"])
        if (o["path"] == "/MenuCanvas/PlayButton/Label")
            for (auto& c : o["components"])
                found = found || (c["type"] == "Text" && c["text"] == "ИГРАТЬ");
    EXPECT_TRUE(found);
}

// A language that lacks an id, has one English does not, or writes a character no font has.
TEST(Strings, ContentCheckNamesEveryLanguagesProblems) {
    char tmpl[] = "/tmp/pairtales-check-strings-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    // Only the strings are copied, because es.json is edited below; writing through a link would
    // change the shipped data.
    for (const char* d : {"scenes", "templates", "clips", "sprites", "sounds", "fonts", "icons"})
        fs::create_directory_symlink(fs::path(PT_DATA_DIR) / d, dir / d);
    fs::create_directories(dir / "strings");
    fs::copy_file(fs::path(PT_DATA_DIR) / "strings/languages.json", dir / "strings/languages.json");
    // The language list was copied above, and copy_file throws when its target already exists.
    for (auto& e : fs::directory_iterator(fs::path(PT_DATA_DIR) / "strings"))
        if (e.path().filename() != "languages.json")
            fs::copy_file(e.path(), dir / "strings" / e.path().filename());
    json es = json::parse(harness::slurp(dir / "strings/es.json"));
    es.erase("menu.play");
    es["menu.levels"] = "NIVELES \u2603"; // a snowman: no font of ours has it
    es["menu.extra"] = "Más";
    std::ofstream(dir / "strings/es.json") << es.dump();
    auto r = harness::exec({"--check"}, {"PAIRTALES_ASSETS=" + dir.string()});
    // The output is already in r, and remove_all deletes the links without following them. Only
    // the path's text is used from here on.
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string file = (dir / "strings/es.json").string();
    for (const std::string& line :
         {file + ": menu.play: missing (write the text, or null to show the English on purpose)",
          file + ": menu.levels: no glyph for U+2603", file + ": menu.extra: not an id of"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

// The settings card's globe goes on to the next language at once, and the choice is kept.
TEST(Strings, TheSettingsCardChoosesTheNextLanguageAndKeepsIt) {
    harness::Game g;
    const std::string title = "/Manager/Canvas/SettingsScreen/Card/Title";
    // Both titles are read in the same run as the tap, so the new language has to reach texts
    // already on display, on the card and on the level alike.
    auto r = g.run("wait 0.3\nback\nwait 0.3\ntap /Manager/Canvas/SettingsScreen/Card/LanguageButton\nwait 0.2\n"
                   "expect text " + title + " \"Ajustes\"\n"
                   "expect text /Manager/Canvas/LevelInfoPanel/LevelTitle \"¡Apaga el fuego!\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["Language"], 2);
    // No --lang is given, so the Spanish label has to come from the choice the first run stored.
    auto next = g.run("wait 0.1\n", {"--scene", "Menu"});
    EXPECT_EQ(next.component("/MenuCanvas/PlayButton/Label", "Text")["text"], "JUGAR");
}
