// The editor's files in a temporary home: the save of a loaded track, "edinfo" and the scene
// export.
#include "terrain/track_home.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "graphics/model.h"
#include "shell/globals.h"
#include "terrain/field.h"
#include "terrain/lines_stamp.h"
#include "terrain/record_lines.h"
#include "terrain/timing_gates.h"
#include <gtest/gtest.h>
#include <cmath>
#include <sys/stat.h>

// Fixture for every test below: a flat track in t/flat with one billboard naming banner.png, the
// only texture the fake resources know, and the editor option switched on so that load(folder)
// opens the track in the editor, as the save test's check of g_editor.active shows.
struct EditorFiles : TrackHome {
    const char *folder = "t/flat";
    // The editor option as it stood before SetUp, put back in TearDown so that tests run later see
    // it unchanged.
    int saved_editor = 0;

    void SetUp() override
    {
        TrackHome::SetUp();
        ground(folder);
        // Numbers written short on purpose: a save rewrites them with six decimals, so comparing
        // the bytes afterwards tells a rewritten file from one left alone.
        write("t/flat/billboards", "[80 2 10] 3 5 banner.png\n");
        fake_resources::textures() = {"banner.png"};
        // The home must hold exactly one track, the flat one just made.
        ASSERT_EQ(scan_tracks(), 1);
        saved_editor = g_options.editor;
        g_options.editor = 1;
        // A 400 by 200 frame and a cursor inside it give the editor a screen to map the mouse
        // onto; the gate test moves the cursor itself.
        frame_width = 400;
        frame_height = 200;
        mouse_x = 300;
        mouse_y = 100;
    }
    void TearDown() override
    {
        free_track();   // releases the editor first
        g_options.editor = saved_editor;
        TrackHome::TearDown();
    }
    // stat succeeds for a directory as well as a file, so this checks only that something exists
    // at the path.
    bool exists(const std::string &relative) const
    {
        struct stat st;
        return stat((home + relative).c_str(), &st) == 0;
    }
};

TEST_F(EditorFiles, SaveWritesEveryFileAndClearsTheUnsavedBit)
{
    ASSERT_EQ(load(folder), 1);
    ASSERT_TRUE(g_editor.active);
    // A fresh load leaves no change flags; a single height edit then raises all of them.
    EXPECT_EQ(terrain_ptr->change_flags, 0);
    terrain_field *t = terrain_ptr;
    editor_set_height(t, 100, 100, 3);
    EXPECT_EQ(t->change_flags, CHANGE_ALL);
    // The heights file as loaded, compared after the saves to show that the edit reached the disk.
    const std::string before = read("t/flat/terrain.hf");
    // Two rounds: the second save, with nothing changed since the first, must still succeed and
    // leave the unsaved bit clear.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(editor_save_track(), 1);
        EXPECT_STREQ(g_editor.status, "Saved!");
        EXPECT_EQ(t->change_flags & CHANGE_UNSAVED, 0);
    }
    for (const char *f : {"t/flat/billboards", "t/flat/timing_gates", "t/flat/statues", "t/flat/edinfo"})
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_NE(read("t/flat/terrain.hf"), before);
    EXPECT_EQ(read("t/flat/billboards"), "[80.000000 2.000000 10.000000] 3.000000 5.000000 banner.png\n");
}

// The robot lines in the folder were ridden on the heights as loaded: a save that writes other
// heights lists them, with their bytes, as older than the ground; a save of the same heights
// does not.
TEST_F(EditorFiles, ReshapedGroundMarksTheLinesRiddenBeforeIt)
{
    // The two files differ only by a trailing blank line, so their bytes differ; lines_amateur is
    // never written and so must not appear in the stamp.
    write("t/flat/lines_novice", "ct03 1\n0\n");
    write("t/flat/lines_expert", "ct03 1\n0\n\n");
    ASSERT_EQ(load(folder), 1);
    terrain_field *t = terrain_ptr;
    // A save of the heights as loaded writes no ground_edits file and marks no lines as stale.
    EXPECT_EQ(editor_save_track(), 1);
    EXPECT_FALSE(exists("t/flat/ground_edits"));
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 0);

    editor_set_height(t, 100, 100, 3);
    EXPECT_EQ(editor_save_track(), 1);
    const std::string stamp = read("t/flat/ground_edits");
    // rfind with position 0 succeeds only at the start, so the stamp must begin with the novice
    // entry.
    EXPECT_EQ(stamp.rfind("lines_novice ", 0), 0u) << stamp;
    EXPECT_NE(stamp.find("\nlines_expert "), std::string::npos) << stamp;
    EXPECT_EQ(stamp.find("lines_amateur"), std::string::npos) << stamp;
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 1);
    EXPECT_EQ(lines_stamp_stale("lines_amateur"), 0);
    // Lines learned since (or made anew) have samples the stamp does not name.
    write("t/flat/lines_novice", "ct03 1\n1\n1 1 1 0 1 1 0 0 0\n[1.000000 2.000000 3.000000] 4.000000 0.000000\n");
    // The novice file now has a sample and bytes the stamp does not record, so it is no longer
    // stale; the untouched expert file still is.
    EXPECT_EQ(lines_stamp_stale("lines_novice"), 0);
    EXPECT_EQ(lines_stamp_stale("lines_expert"), 1);
}

TEST_F(EditorFiles, AFailingWriterKeepsTheUnsavedBit)
{
    ASSERT_EQ(load(folder), 1);
    terrain_field *t = terrain_ptr;
    editor_set_height(t, 100, 100, 3);
    // A directory where the billboards' temporary file would go: that writer cannot open it,
    // whoever runs the test.
    ASSERT_EQ(mkdir((home + "t/flat/billboards.saving").c_str(), 0755), 0);
    // The save as a whole fails and reports it, yet edinfo, written later, still appears, so one
    // failing writer does not stop the rest.
    EXPECT_EQ(editor_save_track(), 0);
    EXPECT_STREQ(g_editor.status, "Save failed!");
    EXPECT_NE(t->change_flags & CHANGE_UNSAVED, 0) << "the quit page still warns";
    EXPECT_EQ(read("t/flat/billboards"), "[80 2 10] 3 5 banner.png\n") << "the old file stays";
    EXPECT_TRUE(exists("t/flat/edinfo")) << "the later writers still ran";
}

TEST_F(EditorFiles, EdinfoRoundTrip)
{
    // Of these lines only the first gradient, its first two points and the tab-separated gradient
    // are accepted; leading spaces are tolerated, while the wrong keyword, the non-finite numbers,
    // the short point and the garbage line are each dropped.
    write("t/flat/edinfo", "add_gradient 1 2 3 4\n"
                           "add_point 1 0 5\n"
                           "  add_point 7 2.5 6\n"      // any type but 1 is a Line
                           "add_gradientx 9 9 9 9\n"    // not the keyword
                           "add_gradient 5 5 nan 5\n"   // not finite
                           "add_point 0 inf 1\n"
                           "add_point 1 2\n"            // too few numbers
                           "add_gradient\t10 20 30 40\n"
                           "garbage\n");
    ASSERT_EQ(load(folder), 1);
    EXPECT_EQ(terrain_ptr->change_flags, 0) << "reading is no change";
    // Two gradients are accepted: the nan one is rejected, and its "inf" point is rejected as
    // well.
    ASSERT_EQ(g_editor.gradients.count, 2);
    const gradient *a = editor_gradient(0), *b = editor_gradient(1);
    EXPECT_EQ(a->x0, 1);
    EXPECT_EQ(a->z1, 4);
    ASSERT_EQ(gradient_point_count(a), 2);
    EXPECT_EQ(gradient_types(a)[0], SEGMENT_CURVE);
    EXPECT_EQ(gradient_types(a)[1], SEGMENT_LINE);
    EXPECT_EQ(gradient_points(a)[1].distance, 2.5f);
    EXPECT_EQ(b->x0, 10);
    EXPECT_EQ(gradient_point_count(b), 0) << "an empty profile";

    // The save writes every number with six decimals and each point type as 1 or 0; loading that
    // output and saving again yields the same bytes, so the format round-trips.
    ASSERT_EQ(editor_save_edinfo(), 1);
    const std::string want = "add_gradient 1.000000 2.000000 3.000000 4.000000\n"
                             "add_point 1 0.000000 5.000000\n"
                             "add_point 0 2.500000 6.000000\n"
                             "add_gradient 10.000000 20.000000 30.000000 40.000000\n";
    EXPECT_EQ(read("t/flat/edinfo"), want);
    ASSERT_EQ(load(folder), 1);
    ASSERT_EQ(editor_save_edinfo(), 1);
    EXPECT_EQ(read("t/flat/edinfo"), want) << "read back as written";
}

TEST_F(EditorFiles, AddPointBeforeAnyGradientIsIgnored)
{
    // A point with no gradient before it has nothing to attach to, and the load adds no gradient
    // for it.
    write("t/flat/edinfo", "add_point 1 0 5\n");
    ASSERT_EQ(load(folder), 1);
    EXPECT_EQ(g_editor.gradients.count, 0);
}

// Statue models that exist as meshes without triangles, so that the export writes them.
static km_mesh tree_mesh, rock_mesh;
// Model loader handed to the track: each of the two names yields its empty mesh, and any other
// name yields no model.
static km_model *export_model(const char *name)
{
    if (!strcmp(name, "@models/tree.km")) return &tree_mesh;
    if (!strcmp(name, "3d.km")) return &rock_mesh;
    return nullptr;
}

TEST_F(EditorFiles, SceneExport)
{
    // Both meshes are reset, so nothing left by an earlier test reaches the export.
    tree_mesh = km_mesh{};
    rock_mesh = km_mesh{};
    static const track_resource_loaders loaders = {fake_resources::texture, export_model, fake_resources::shape};
    track_resources_set(&loaders);
    // Both statue textures are made known, so their names reach the exported image maps.
    fake_resources::textures() = {"banner.png", "a.ppm", ".ppm"};
    // Two statues share one model but use different textures, so the export must declare the mesh
    // once and place it twice.
    write("t/flat/statues", "[10 0 10] 0 @models/tree.km a.ppm null\n"
                            "[20 0 10] 0 @models/tree.km .ppm null\n");
    ASSERT_EQ(load(folder), 1);
    ASSERT_EQ(editor_export_pov(), 1);
    EXPECT_STREQ(g_editor.status, "Pov!");
    std::string pov = read("t/flat/track.pov");
    auto count = [&](const std::string &what) {
        int n = 0;
        for (size_t at = pov.find(what); at != std::string::npos; at = pov.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("#declare _tree = mesh2"), 1) << pov;
    EXPECT_EQ(count("\tobject {\n\t\t_tree\n"), 2);
    // The ppm image type is chosen only for a name longer than the bare extension: "a.ppm" has
    // five characters and is exported as ppm, while ".ppm" has four and falls back to png.
    EXPECT_EQ(count("image_map { ppm \"a.ppm\"}"), 1) << "five characters ending .ppm";
    EXPECT_EQ(count("image_map { png \".ppm\"}"), 1) << "four are too few";
    EXPECT_EQ(count("matrix <"), 2);
    EXPECT_EQ(count("#declare statues = union {"), 1);
    // The fixture's billboard at [80 2 10] becomes a banner() object moved to that point.
    EXPECT_EQ(count("object {\n\tbanner()\n\ttranslate <80.000000,2.000000,10.000000>\n}\n"), 1);
    EXPECT_NE(pov.find("#declare ground = height_field {\n\tpng \"terrain.png\"\n"), std::string::npos);

    // Without statues: no meshes and no statues union, the rest as before.
    write("t/flat/statues", "");
    ASSERT_EQ(load(folder), 1);
    ASSERT_EQ(editor_export_pov(), 1);
    pov = read("t/flat/track.pov");
    EXPECT_EQ(pov.find("statues"), std::string::npos);
    EXPECT_EQ(pov.find("mesh2"), std::string::npos);
    EXPECT_EQ(pov.rfind("#declare billboards = union {\n", 0), 0u);
}

TEST_F(EditorFiles, ExportThatCannotOpenSaysSo)
{
    ASSERT_EQ(load(folder), 1);
    // A directory at the export's temporary path makes the write fail, as the billboards case does
    // above.
    ASSERT_EQ(mkdir((home + "t/flat/track.pov.saving").c_str(), 0755), 0);
    EXPECT_EQ(editor_export_pov(), 0);
    EXPECT_STREQ(g_editor.status, "Pov failed!");
}

// Identifier cases: a leading "@" is dropped, only the part from the last "/" is kept, with the
// "/" becoming "_" ("@models/tree.km" gives "_tree"), the text from the last "." is cut off, other
// dots and non-alphanumerics become "_", and a leading digit gets "_" put in front.
TEST(SceneId, Names)
{
    struct Case { const char *name, *want; };
    const Case cases[] = {
        {"@models/tree.km", "_tree"}, {"3d.km", "_3d"}, {"a.b.c", "a_b"}, {"dir.x/file", "_file"},
        {"plain", "plain"}, {"@x-y z.png", "x_y_z"}, {"", ""}, {"@", ""}, {"9", "_9"},
    };
    for (const Case &c : cases) {
        char out[64];
        scene_id(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.name;
    }
    // A 3-byte buffer keeps two characters and the terminator.
    char tiny[3];
    scene_id("abcdef", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "ab");
}

// Switch points and a moved gate come back from the saved "timing_gates"; a start gate's statue
// is never removed, so the start line keeps its statue's names and "statues" keeps the track's
// first statue.
TEST_F(EditorFiles, GatesAndStatuesSurviveASaveAndReload)
{
    write("t/flat/timing_gates", "startinggate:\n[100 0 100] 0 gate.km gate.png null\n"
                                 "checkpoints:\n4 [100 0 150] [4 0 0]\n4 [150 0 150] [4 0 0]\n"
                                 "firstlap:\n0 1\nnormallap:\n0 100001\n");
    write("t/flat/statues", "[120 0 120] 0 rock.km null null\n[130 0 120] 0 rock.km null null\n");
    ASSERT_EQ(load(folder), 1);
    // The start gate's statue takes index 0, so the track's own statues begin at 1.
    ASSERT_EQ(first_own_statue, 1);
    // Turns a ground point into the pixel the editor maps it to: the offset from the view centre,
    // scaled by frame_height over editor_span(), added to the centre of the frame.
    auto mouse_on = [](float x, float z) {
        float span = editor_span();
        mouse_x = (int)std::lround((x - g_editor.view_x) / span * frame_height + frame_width / 2.0);
        mouse_y = (int)std::lround((z - g_editor.view_z) / span * frame_height + frame_height / 2.0);
    };
    g_editor.view_x = g_editor.view_z = 120;
    g_editor.editor_mode = MODE_TIMING_GATE;
    mouse_on(100, 150);
    // With the cursor on the first checkpoint, the pick selects gate 0; holding it with the cursor
    // at (110, 160) moves the gate there, which the reload confirms.
    gate_pick();
    ASSERT_EQ(g_editor.selected_gate, 0);
    mouse_on(110, 160);
    gate_held();
    g_editor.selected_gate = 1;
    // Switch points set on gate 1 and then on gate 0; the lap lists checked after the reload show
    // the result of both calls in order.
    switch_point_set(1);
    g_editor.selected_gate = 0;   // no longer the later laps' only switch point
    switch_point_set(0);
    g_editor.editor_mode = MODE_STATUES;
    mouse_on(100, 97);   // the start gate's statue
    // 'x' is accepted, but the start gate's statue under the cursor is not removed, so gate and
    // both rocks remain.
    EXPECT_EQ(editor_key('x', 1), 1);
    EXPECT_EQ(statues.count, 3);
    ASSERT_EQ(editor_save_track(), 1);

    ASSERT_EQ(load(folder), 1);
    ASSERT_EQ(gate_count, 2);
    EXPECT_NEAR(gates[0].centre[0], 110, 0.5f);
    EXPECT_NEAR(gates[0].centre[2], 160, 0.5f);
    ASSERT_EQ(first_lap_count + normal_lap_count, 4);
    const int want[] = {100000, 1, 100000, 1};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lap_list[k], want[k]) << k;
    ASSERT_EQ(statues.count, 3);
    const statue *s = (const statue *)statues.items;
    EXPECT_STREQ(s[0].model_name, "gate.km");
    EXPECT_FLOAT_EQ(s[1].x, 120);
    EXPECT_FLOAT_EQ(s[2].x, 130);
}

// What the loader could not take is never saved over: a refused "timing_gates" stays byte for
// byte (and the status says so), and a damaged statues, billboards or decals line is written
// back as it stood with every other record.
TEST_F(EditorFiles, SavingKeepsWhatTheLoaderCouldNotTake)
{
    // Every statue, billboard and decal line is written in the six-decimal form a save produces,
    // so comparing whole files checks both that the good records are rewritten unchanged and that
    // each damaged line stays in its place.
    const std::string gate = "4 [100 0 150] [4 0 0]\n";
    std::string many_gates = "checkpoints:\n";
    for (int i = 0; i < GATES_MAX + 1; ++i) many_gates += gate;
    std::string statues_text, billboards_text, decals_text;
    for (int i = 0; i < 94; ++i) {
        const std::string x = std::to_string(100 + i) + ".000000";
        // Record 2 short of its last name, records 3 damaged.
        statues_text += i == 1 ? "[" + x + " 0 120] 0 rock.km null\n"
                                : "[" + x + " 0.000000 120.000000] 0.000000 rock.km null null\n";
        if (i < 45)
            billboards_text += i == 2 ? "[" + x + " 0 120] 3 garbage banner.png\n"
                                      : "[" + x + " 0.000000 120.000000] 3.000000 5.000000 banner.png\n";
        if (i < 40)
            decals_text += i == 2 ? "[" + x + " inf] 0 2 2 banner.png\n"
                                  : "[" + x + " 120.000000] 0.000000 2.000000 2.000000 banner.png\n";
    }
    // Each case gives the gates file, whether the loader refuses it, and a name used in the trace.
    struct Case { const char *what; std::string gates; bool refused; };
    const Case cases[] = {
        {"a lap without a switch point", "checkpoints:\n" + gate + gate + "firstlap:\n100000 100001\nnormallap:\n0 1\n", true},
        {"257 gates", many_gates + "firstlap:\n0\nnormallap:\n1\n", true},
        {"sound", "checkpoints:\n4.000000 [100.000000 0.000000 150.000000] [4.000000 0.000000 0.000000]\n"
                  "firstlap:\n0 \nnormallap:\n0 \n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write("t/flat/timing_gates", c.gates);
        write("t/flat/statues", statues_text);
        write("t/flat/billboards", billboards_text);
        write("t/flat/decals", decals_text);
        ASSERT_EQ(load(folder), 1);
        // 94 statue lines less one damaged, 45 billboards less one, 40 decals less one.
        EXPECT_EQ(statues.count, 93);
        EXPECT_EQ(billboards.count - first_own_billboard, 44);
        EXPECT_EQ(terrain_ptr->decals.count, 39);
        EXPECT_EQ(gate_count, c.refused ? 0 : 1);
        EXPECT_EQ(editor_save_track(), 1);
        // The status counts the three damaged lines, one from each file, and names timing_gates
        // only when that file was refused and left as written.
        EXPECT_STREQ(g_editor.status, c.refused ? "Saved, 3 damaged lines kept as written, timing_gates kept"
                                                : "Saved, 3 damaged lines kept as written");
        EXPECT_EQ(read("t/flat/timing_gates"), c.gates);
        EXPECT_EQ(read("t/flat/statues"), statues_text);
        EXPECT_EQ(read("t/flat/billboards"), billboards_text);
        EXPECT_EQ(read("t/flat/decals"), decals_text);
    }
}

// A damaged line too long to keep leaves its file as it was: the objects placed in the editor
// are not in it, so the save says which file was not written and why, and the quit page still
// warns.
TEST_F(EditorFiles, AFileKeptWholeIsNotReportedSaved)
{
    // A damaged line longer than RECORD_LINE_MAX, put at the end of each file under test.
    const std::string long_line = "[1 0 1] 3 5 " + std::string(RECORD_LINE_MAX + 10, 'x') + "\n";
    struct Case { const char *file, *text, *status; };
    const std::string billboards_text = "[80 2 10] 3 5 banner.png\n[81 2 10] 3 5 banner.png\n" + long_line;
    const std::string statues_text = "[80 0 10] 0 rock.km null null\n" + long_line;
    const Case cases[] = {
        {"t/flat/billboards", billboards_text.c_str(),
         "Not saved: 'billboards' left as it was, a damaged line too long to keep (mend it by hand)"},
        {"t/flat/statues", statues_text.c_str(),
         "Not saved: 'statues' left as it was, a damaged line too long to keep (mend it by hand)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.text);
        ASSERT_EQ(load(folder), 1);
        terrain_field *t = terrain_ptr;
        editor_set_height(t, 100, 100, 3);
        // The save fails as a whole: the file holding the long line stays byte for byte, and the
        // edit keeps the unsaved bit.
        EXPECT_EQ(editor_save_track(), 0);
        EXPECT_STREQ(g_editor.status, c.status);
        EXPECT_NE(t->change_flags & CHANGE_UNSAVED, 0) << "the quit page still warns";
        EXPECT_EQ(read(c.file), c.text);
        // The track is freed and the damaged file removed, so the next case loads without it.
        free_track();
        remove((home + c.file).c_str());
    }
}
