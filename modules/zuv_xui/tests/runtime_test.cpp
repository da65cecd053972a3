/*
 * Exercises the interface runtime from its installation into an app, through the instances it
 * keeps per camera, to loading documents from a project folder or a game pack. Two world resources
 * hold the state: InterfaceRuntime has the instances and their classes, and UiHost has the loaded
 * documents and image sizes. Instance changes show only after xui_instances() has run, whereas the
 * owner is worked out afresh from the world on each call. The document tests mostly call the host
 * or loader directly; the last one runs whole frames and looks at what was drawn, displayed and
 * warned about.
 */
#include "zuv_xui/runtime/runtime.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xui_world.hpp"
#include "zuv_base/fatal.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_xui {
namespace {

using testing::RuntimeWarnings;
using testing::XuiWorld;

TEST(InterfaceRuntime, InstallRegistersPausableSystemsAndNoHost) {
    zuv_core::App app;
    install(app);
    const auto& pre = app.stage_systems(zuv_core::Stage::PreUpdate);
    const auto& post = app.stage_systems(zuv_core::Stage::PostUpdate);
    ASSERT_EQ(pre.size(), 1u);
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(pre[0].name, "xui_instances");
    EXPECT_EQ(post[0].name, "xui_update");
    EXPECT_TRUE(pre[0].pausable && post[0].pausable);
    EXPECT_TRUE(app.world.get_resource<InterfaceRuntime>());
    // Installing does not create the host, so the world has none until something else adds it.
    EXPECT_FALSE(app.world.get_resource<runtime::UiHost>());
}

TEST(InterfaceRuntime, InstancesFollowCamerasWithInterfaces) {
    XuiWorld w;
    auto a = w.camera("A", "interfaces/a.xui");
    auto b = w.camera("B", "");
    auto no_camera = zuv_scene::spawn_named(w.app.world, "Plain", zuv_scene::Transform{});
    w.app.world.insert(no_camera, zuv_gamesys::InterfaceAttachment{"interfaces/a.xui"});
    // Camera b has an empty path and its camera feature is disabled, yet it still gets an
    // instance. The plain entity has an attachment but no camera and gets none.
    zuv_gamesys::set_feature_disabled(w.app.world, b, "camera", true);
    xui_instances(w.app);
    // Lists the entities in the order the instance map yields them, so the comparisons below check
    // order as well as membership.
    auto keys = [&] {
        std::vector<zuv_ecs::Entity> out;
        for (const auto& [e, _] : w.app.world.resource<InterfaceRuntime>()->instances)
            out.push_back(e);
        return out;
    };
    EXPECT_EQ(keys(), (std::vector<zuv_ecs::Entity>{a, b}));

    // Adding the same class twice keeps one entry, and the classes stay in the order they were
    // first added.
    InterfaceRuntime::add_class(w.app.world, a, "play", "chosen");
    InterfaceRuntime::add_class(w.app.world, a, "play", "chosen");
    InterfaceRuntime::add_class(w.app.world, a, "play", "lit");
    EXPECT_EQ(w.classes(a, "play"), (std::vector<std::string>{"chosen", "lit"}));
    // Losing the attachment drops the instance with its classes; adding it
    // back starts afresh.
    w.app.world.remove<zuv_gamesys::InterfaceAttachment>(a);
    // The instance is dropped by this pass, not by removing the component, so the pass has to run
    // before the attachment returns or the old classes would survive.
    xui_instances(w.app);
    EXPECT_EQ(keys(), (std::vector<zuv_ecs::Entity>{b}));
    w.app.world.insert(a, zuv_gamesys::InterfaceAttachment{"interfaces/a.xui"});
    xui_instances(w.app);
    EXPECT_EQ(keys(), (std::vector<zuv_ecs::Entity>{a, b}));
    EXPECT_TRUE(w.classes(a, "play").empty());

    w.app.world.remove_resource<InterfaceRuntime>();
    try {
        // Without the resource the call must throw. The failure on the next line is reached only
        // if it returns normally.
        InterfaceRuntime::add_class(w.app.world, a, "play", "x");
        ADD_FAILURE() << "no fatal";
    } catch (const zuv_base::Fatal& f) {
        EXPECT_STREQ(f.what(), "missing resource zuv_xui::InterfaceRuntime");
    }
}

TEST(InterfaceRuntime, OwnerIsTheActiveCameraEvenWhenItsInterfaceIsHidden) {
    XuiWorld w;
    EXPECT_FALSE(interface_owner(w.app.world).camera);
    auto cam = w.camera("Cam", "interfaces/hud.xui");
    EXPECT_EQ(interface_owner(w.app.world).path, "interfaces/hud.xui");
    // Disabling the interface takes away the path but leaves the camera as owner, so the two
    // fields have to be checked separately.
    zuv_gamesys::set_feature_disabled(w.app.world, cam, "INTERFACE", true);
    const InterfaceOwner off = interface_owner(w.app.world);
    EXPECT_EQ(off.camera, cam);
    EXPECT_FALSE(off.path);
    zuv_gamesys::set_feature_disabled(w.app.world, cam, "INTERFACE", false);
    // An empty asset also counts as having no path, even with the feature enabled again.
    w.app.world.get_mut<zuv_gamesys::InterfaceAttachment>(cam)->asset.clear();
    EXPECT_FALSE(interface_owner(w.app.world).path);
}

TEST(InterfaceDocuments, ReloadWhenTheFileChangesAndReportEachFailureOnce) {
    XuiWorld w;
    RuntimeWarnings warnings;
    runtime::UiHost host;
    const zuv_resource::ProjectResources files(w.dir);

    // The file does not exist yet. Asking twice must give one warning, since a repeated failure
    // with the same message is not reported again.
    EXPECT_FALSE(host.document(files, "interfaces/hud.xui"));
    EXPECT_FALSE(host.document(files, "interfaces/hud.xui"));
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_TRUE(
        warnings.lines[0].starts_with("interface interfaces/hud.xui: reading "
                                      "interfaces/hud.xui"))
        << warnings.lines[0];

    w.write("interfaces/hud.xui", "<hud><label/></hud>");
    auto first = host.document(files, "interfaces/hud.xui");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "hud");                                 // any root is shown
    EXPECT_EQ(host.document(files, "interfaces/hud.xui"), first);  // not parsed again

    w.write("interfaces/hud.xui", "<interface>");
    EXPECT_FALSE(host.document(files, "interfaces/hud.xui"));
    // The added space changes the file but not the parse error, so the new attempt fails with the
    // same message and adds no warning.
    w.write("interfaces/hud.xui", "<interface> ");
    EXPECT_FALSE(host.document(files, "interfaces/hud.xui"));
    // The first line is compared with itself because the end of a read error depends on the
    // system; its beginning was checked above.
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{warnings.lines[0],
                                        "interface interfaces/hud.xui: line 1, column 1: "
                                        "unclosed tag <interface>"}));
    // A failure does not stick: once the file parses again, the document is returned.
    w.write("interfaces/hud.xui", "<interface/>");
    EXPECT_TRUE(host.document(files, "interfaces/hud.xui"));
}

TEST(InterfaceDocuments, AGamePackIsReadOncePerPath) {
    RuntimeWarnings warnings;
    runtime::UiHost host;
    // Each call builds a separate pack with hud.xui as its only file, so two calls stand for two
    // different packs.
    auto pack = [](std::string_view text) {
        auto files = std::make_shared<zuv_resource::PackedFiles>();
        files->files["interfaces/hud.xui"] = zuv_resource::Bytes(text.begin(), text.end());
        return zuv_resource::ProjectResources::from_pack(files);
    };
    auto first = host.document(pack("<interface id=\"one\"/>"), "interfaces/hud.xui");
    ASSERT_TRUE(first);
    // A pack has no file times, so the cached document stands.
    EXPECT_EQ(host.document(pack("<interface id=\"two\"/>"), "interfaces/hud.xui"), first);
    // The pack has no menu.xui, so this fails on the lookup, not on the empty text.
    EXPECT_FALSE(host.document(pack(""), "interfaces/menu.xui"));
    EXPECT_EQ(warnings.lines, std::vector<std::string>{"interface interfaces/menu.xui: reading "
                                                       "interfaces/menu.xui: not in the game "
                                                       "files"});
}

TEST(InterfaceDocuments, EmbeddedNamesResolveBesideTheShownInterface) {
    XuiWorld w;
    w.write("interfaces/inventory.xui", "<interface id=\"beside\"/>");
    w.write("ui/menu.xui", "<interface id=\"as written\"/>");
    EXPECT_EQ(base_folder("interfaces/hud.xui"), "interfaces");
    EXPECT_EQ(base_folder("hud.xui"), std::nullopt);
    EXPECT_EQ(base_folder(std::nullopt), std::nullopt);

    const InterfaceLoader loader{zuv_resource::ProjectResources(w.dir), "interfaces"};
    // The name is tried inside the base folder first, giving interfaces/inventory.xui. The next
    // one is not found there and falls back to the path as written from the project root.
    EXPECT_EQ(loader.load_interface("inventory.xui")->id(), "beside");
    EXPECT_EQ(loader.load_interface("ui/menu.xui")->id(), "as written");
    // Neither interfaces/menu.xui nor menu.xui exists; the folder ui is not searched.
    EXPECT_FALSE(loader.load_interface("menu.xui"));
    const InterfaceLoader no_base{zuv_resource::ProjectResources(w.dir), std::nullopt};
    // With no base folder only the path as written is tried, and inventory.xui is not at the root.
    EXPECT_FALSE(no_base.load_interface("inventory.xui"));
}

// Paths from documents and components never reach a file outside the
// project, whichever way they are written.
TEST(InterfaceDocuments, PathsThatLeaveTheProjectReadNothing) {
    XuiWorld w;
    RuntimeWarnings warnings;
    const std::string hud =
        "<interface><panel background=\"#ff00ff\" width=\"100\" height=\"100\"/></interface>";
    const std::string script = "CREATE OnPress()[ DISPLAY['escaped'] ]";
    // The length is given because the data contains zero bytes, at which a conversion from a plain
    // literal would stop.
    const std::string picture("qoif\0\0\0\x08\0\0\0\x04\x04\0", 14);
    // Identical files go outside the project and into a folder within it, so the prefix alone
    // decides the outcome.
    for (const auto& root : {w.outside, w.dir / "kept"}) {
        XuiWorld::write_at(root, "hud.xui", hud);
        XuiWorld::write_at(root, "evil.x", script);
        XuiWorld::write_at(root, "pic.qoi", picture);
    }
    auto cam = w.camera("Cam", "");
    struct Case {
        std::string prefix;
        bool inside;
    };
    // The same files inside the project are found, so the markup would
    // reach them if the paths were followed.
    const std::vector<Case> cases = {{"kept/", true},
                                     {"../outside/", false},
                                     {(w.outside / "").string(), false},
                                     {"..\\outside\\", false},
                                     {"interfaces/../../outside/", false}};
    // Counts the scripts that should have run so far, because the displayed lines add up across
    // cases.
    std::size_t runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Discards documents and image sizes from the previous case, so nothing cached can answer
        // for this one.
        w.app.world.remove_resource<runtime::UiHost>();
        // The attachment itself.
        w.app.world.get_mut<zuv_gamesys::InterfaceAttachment>(cam)->asset = c.prefix + "hud.xui";
        w.frame();
        // Magenta is the background of the panel in hud.xui, so seeing it means that file was read
        // and drawn.
        EXPECT_EQ(testing::shows_colour(w.shown(), {255, 0, 255, 255}), c.inside);
        // An embedded interface, an image and a button's script.
        w.write("interfaces/hud.xui",
                fmt::format("<interface><xui interface=\"{0}hud.xui\"/>"
                            "<image src=\"{0}pic.qoi\" width=\"10\" height=\"10\"/>"
                            "<button script=\"{0}evil\" key=\"Enter\"/></interface>",
                            c.prefix));
        w.app.world.get_mut<zuv_gamesys::InterfaceAttachment>(cam)->asset = "interfaces/hud.xui";
        // The press has to come before the frame, which is when the button bound to Enter reacts
        // and runs its script.
        w.key("Enter");
        w.frame();
        // The shown interface has no magenta of its own now, so the colour can only come from the
        // embedded one.
        EXPECT_EQ(testing::shows_colour(w.shown(), {255, 0, 255, 255}), c.inside);
        const auto& sizes = w.app.world.resource<runtime::UiHost>()->image_sizes;
        ASSERT_EQ(sizes.size(), 1u);
        // The image gets an entry either way. Its width is 8, from the picture's header, when the
        // file was read and 0 when it was not.
        EXPECT_EQ(sizes.begin()->second.x, c.inside ? 8.0f : 0.0f);
        if (c.inside) ++runs;
        EXPECT_EQ(w.displayed("Cam").size(), runs);
    }
    // Each attachment outside the project was reported once.
    EXPECT_EQ(warnings.lines.size(), cases.size() - 1);
}

}  // namespace
}  // namespace zuv_xui
