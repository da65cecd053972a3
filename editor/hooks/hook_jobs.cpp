/*
 * Keeps a Hook's jobs on disk as one JSON file per job and builds the request text for an
 * exporter. Events are folded into a record by apply_event; to_text and write turn that record
 * into a file named after its id, in a folder of its Hook, and read_file and parse bring it back.
 * load_job_history lists a Hook's records, closes those whose job no longer runs and trims the
 * oldest. Writer and reader spell out keys and list shapes separately, so a change to one needs
 * the same change in the other. Between calls the code shares the job folders on disk and the
 * counter behind make_job_id.
 */
#include "zuv_editor_hooks/hook_jobs.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#include <fmt/format.h>
#include <unistd.h>

#include "zuv_base/file_read.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_json/writer.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_base::fail;
using zuv_base::Result;

namespace {

// A record file is small; a larger one is no record of ours.
constexpr std::uint64_t record_limit = 16u << 20;

constexpr std::string_view invalid_path = "path contains invalid UTF-8 characters";

// The path's text, refused when it is not valid UTF-8.
Result<std::string> path_text(const fs::path& path) {
    // On POSIX the native form is the raw bytes of the path, which need not be text. JSON strings
    // must be, so the check comes before any path reaches the writer.
    std::string text = path.native();
    if (!zuv_base::is_valid_utf8(text)) return fail("{}", invalid_path);
    return text;
}

// An unset text is written as null and not left out, so the key is present in every record;
// optional_text_of reads null back as unset.
void optional_text(zuv_json::Writer& w, const std::optional<std::string>& text) {
    if (text) {
        w.string(*text);
    } else {
        w.null();
    }
}

// The map iterates in key order, so equal builds give equal text. A refused path returns with the
// object still open, so a caller must drop the writer on an error, as both to_text methods do.
Result<void> write_builds(zuv_json::Writer& w, const std::map<std::string, fs::path>& builds) {
    w.begin_object();
    for (const auto& [word, path] : builds) {
        auto text = path_text(path);
        if (!text) return std::unexpected(text.error());
        w.key(word);
        w.string(*text);
    }
    w.end_object();
    return {};
}

// --- reading ---------------------------------------------------------------

template <std::size_t N>
Result<std::size_t> enum_text(const zuv_json::Value& v,
                              const std::array<std::string_view, N>& names, std::string_view key) {
    // The result is the position of the word in `names`, which the callers cast straight to the
    // enum. The arrays must therefore list their words in the order of the enumerators, from zero:
    // a word found at index 2 becomes the enumerator with value 2.
    const std::string* text = v.if_string();
    if (text == nullptr) return fail("`{}` must be a text", key);
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == *text) return i;
    }
    return fail("unknown variant `{}` for `{}`", *text, key);
}

Result<std::string> text_of(const zuv_json::Value& v, std::string_view key) {
    const std::string* text = v.if_string();
    if (text == nullptr) return fail("`{}` must be a text", key);
    return *text;
}

Result<std::optional<std::string>> optional_text_of(const zuv_json::Value* v,
                                                    std::string_view key) {
    // A missing key (null pointer) and a JSON null both count as unset. A value of another kind is
    // still an error, so a number under `url` refuses the record.
    if (v == nullptr || v->is_null()) return std::optional<std::string>{};
    auto text = text_of(*v, key);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

Result<std::uint64_t> seconds_of(const zuv_json::Value& v, std::string_view key) {
    const std::uint64_t* n = v.if_u64();
    if (n == nullptr) return fail("`{}` must be a whole number of seconds", key);
    return *n;
}

// The members of `object` with a check that every one of `required` is
// present.
struct Members {
    // A reference into the parsed tree: the Value it came from must outlive this struct and the
    // pointers that find and need hand out.
    const zuv_json::Object& object;
    const zuv_json::Value* find(std::string_view key) const { return object.find(key); }
    Result<const zuv_json::Value*> need(std::string_view key) const {
        const zuv_json::Value* v = object.find(key);
        if (v == nullptr) return fail("missing field `{}`", key);
        return v;
    }
};

// Unwraps a Result into a variable `name`, or returns its error from the enclosing function, which
// must itself return a Result. It expands to several statements and declares `name_result` too, so
// it can't be the unbraced body of an `if`, and a name can be used once per scope. ZUV_TRY(id,
// m.need("id")) leaves `id_result` and the pointer `id`.
#define ZUV_TRY(name, expr)                                            \
    auto name##_result = (expr);                                       \
    if (!name##_result) return std::unexpected(name##_result.error()); \
    auto name = std::move(*name##_result)

// Everything but `field` and `url` is required. The first problem found is returned, and parse
// passes it on, so one bad check refuses the whole record.
Result<CheckRecord> read_check(const zuv_json::Value& v) {
    const zuv_json::Object* object = v.if_object();
    if (object == nullptr) return fail("a check must be an object");
    Members m{*object};
    CheckRecord check;
    ZUV_TRY(id, m.need("id"));
    ZUV_TRY(id_text, text_of(*id, "id"));
    check.id = std::move(id_text);
    ZUV_TRY(section, m.need("section"));
    ZUV_TRY(section_text, text_of(*section, "section"));
    check.section = std::move(section_text);
    ZUV_TRY(label, m.need("label"));
    ZUV_TRY(label_text, text_of(*label, "label"));
    check.label = std::move(label_text);
    ZUV_TRY(status, m.need("status"));
    ZUV_TRY(status_index, enum_text(*status, zuv_hook::check_status_texts, "status"));
    check.status = static_cast<zuv_hook::CheckStatus>(status_index);
    ZUV_TRY(detail, m.need("detail"));
    ZUV_TRY(detail_text, text_of(*detail, "detail"));
    check.detail = std::move(detail_text);
    ZUV_TRY(fulfilment, m.need("fulfilment"));
    ZUV_TRY(fulfilment_index, enum_text(*fulfilment, zuv_hook::fulfilment_texts, "fulfilment"));
    check.fulfilment = static_cast<zuv_hook::Fulfilment>(fulfilment_index);
    ZUV_TRY(field, optional_text_of(m.find("field"), "field"));
    check.field = std::move(field);
    ZUV_TRY(url, optional_text_of(m.find("url"), "url"));
    check.url = std::move(url);
    return check;
}

// Whether the record's object or one of its checks holds a key twice; the
// tree keeps the later value of a key, so this is checked on the text.
// Anywhere else (`builds`, the value of a key the reader skips) the later
// value stands.
bool has_duplicate_key(std::string_view text);

}  // namespace

// Guards texts that become a single file or folder name, such as job ids and Hook ids. "web"
// passes; "", "..", "a/b" and "a\b" don't, since joined to a folder they could name the folder
// itself, its parent or something deeper. A NUL is refused because system calls end a path there.
bool is_plain_component(std::string_view text) {
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of("/\\") == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

// A clock set before 1970 gives a negative count, which would wrap to a huge value in the unsigned
// result; it becomes 0 instead.
std::uint64_t unix_seconds_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Fails when a path in the artifacts, the builds or the work folder is not valid UTF-8; the
// half-written text is then dropped with the writer. Optional members are written as null. Enums
// go out as words, which parse looks up again in the matching arrays.
Result<std::string> JobRecord::to_text() const {
    zuv_json::Writer w;
    w.begin_object();
    w.key("id");
    w.string(id);
    w.key("hook");
    w.string(hook);
    w.key("stage");
    w.string(word_of(stage));
    w.key("project");
    w.string(project);
    w.key("started_at");
    w.integer(started_at);
    w.key("finished_at");
    if (finished_at) {
        w.integer(*finished_at);
    } else {
        w.null();
    }
    w.key("status");
    w.string(word_of(status));
    w.key("message");
    w.string(message);
    w.key("details");
    w.string(details);
    w.key("platform_build");
    optional_text(w, platform_build);
    w.key("url");
    optional_text(w, url);
    w.key("checks");
    w.begin_array();
    for (const CheckRecord& check : checks) {
        w.begin_object();
        w.key("id");
        w.string(check.id);
        w.key("section");
        w.string(check.section);
        w.key("label");
        w.string(check.label);
        w.key("status");
        w.string(zuv_hook::text_of(check.status));
        w.key("detail");
        w.string(check.detail);
        w.key("fulfilment");
        w.string(zuv_hook::text_of(check.fulfilment));
        w.key("field");
        optional_text(w, check.field);
        w.key("url");
        optional_text(w, check.url);
        w.end_object();
    }
    w.end_array();
    w.key("artifacts");
    w.begin_array();
    for (const auto& [label, path] : artifacts) {
        auto text = path_text(path);
        if (!text) return std::unexpected(text.error());
        // A pair of label and path as a two-element list; parse refuses any other length.
        w.begin_array();
        w.string(label);
        w.string(*text);
        w.end_array();
    }
    w.end_array();
    w.key("builds");
    if (auto written = write_builds(w, builds); !written) return std::unexpected(written.error());
    w.key("settings_hash");
    w.string(settings_hash);
    w.key("work_dir");
    auto work = path_text(work_dir);
    if (!work) return std::unexpected(work.error());
    w.string(*work);
    w.key("need");
    // Three elements in a fixed order: kind, message, address. The address is null when unset, so
    // the length stays at the three that parse demands.
    if (need) {
        w.begin_array();
        w.string(zuv_hook::text_of(need->kind));
        w.string(need->message);
        optional_text(w, need->url);
        w.end_array();
    } else {
        w.null();
    }
    w.end_object();
    return std::move(w).take();
}

// Required are id, hook, stage, project, started_at, status, message and work_dir. The other keys
// may be absent and then leave the member at its default; for finished_at, platform_build, url and
// need a null does the same, while a null under details or settings_hash is an error. Keys not
// looked up here are ignored.
Result<JobRecord> JobRecord::parse(std::string_view text) {
    if (has_duplicate_key(text)) return fail("a key occurs twice");
    // The object and member pointers used below point into this value, so it has to live until the
    // function returns. Texts are copied out of it into the record.
    ZUV_TRY(value, zuv_json::Value::parse(text));
    const zuv_json::Object* object = value.if_object();
    if (object == nullptr) return fail("a job record must be an object");
    Members m{*object};
    JobRecord r;
    ZUV_TRY(id, m.need("id"));
    ZUV_TRY(id_text, text_of(*id, "id"));
    r.id = std::move(id_text);
    ZUV_TRY(hook, m.need("hook"));
    ZUV_TRY(hook_text, text_of(*hook, "hook"));
    r.hook = std::move(hook_text);
    ZUV_TRY(stage, m.need("stage"));
    ZUV_TRY(stage_index, enum_text(*stage, job_stage_words, "stage"));
    r.stage = static_cast<JobStage>(stage_index);
    ZUV_TRY(project, m.need("project"));
    ZUV_TRY(project_text, text_of(*project, "project"));
    r.project = std::move(project_text);
    ZUV_TRY(started, m.need("started_at"));
    ZUV_TRY(started_at, seconds_of(*started, "started_at"));
    r.started_at = started_at;
    if (const zuv_json::Value* finished = m.find("finished_at"); finished && !finished->is_null()) {
        ZUV_TRY(finished_at, seconds_of(*finished, "finished_at"));
        r.finished_at = finished_at;
    }
    ZUV_TRY(status, m.need("status"));
    ZUV_TRY(status_index, enum_text(*status, job_status_words, "status"));
    r.status = static_cast<JobStatus>(status_index);
    ZUV_TRY(message, m.need("message"));
    ZUV_TRY(message_text, text_of(*message, "message"));
    r.message = std::move(message_text);
    if (const zuv_json::Value* details = m.find("details")) {
        ZUV_TRY(details_text, text_of(*details, "details"));
        r.details = std::move(details_text);
    }
    ZUV_TRY(platform_build, optional_text_of(m.find("platform_build"), "platform_build"));
    r.platform_build = std::move(platform_build);
    ZUV_TRY(url, optional_text_of(m.find("url"), "url"));
    r.url = std::move(url);
    if (const zuv_json::Value* checks = m.find("checks")) {
        const auto* items = checks->if_array();
        if (items == nullptr) return fail("invalid type: expected a sequence");
        for (const zuv_json::Value& item : *items) {
            ZUV_TRY(check, read_check(item));
            r.checks.push_back(std::move(check));
        }
    }
    if (const zuv_json::Value* artifacts = m.find("artifacts")) {
        const auto* items = artifacts->if_array();
        if (items == nullptr) return fail("invalid type: expected a sequence");
        for (const zuv_json::Value& item : *items) {
            const auto* pair = item.if_array();
            if (pair == nullptr || pair->size() != 2)
                return fail("an artifact is a label and a path");
            ZUV_TRY(label, text_of((*pair)[0], "artifact label"));
            ZUV_TRY(path, text_of((*pair)[1], "artifact path"));
            r.artifacts.emplace_back(std::move(label), fs::path(std::move(path)));
        }
    }
    if (const zuv_json::Value* builds = m.find("builds")) {
        const zuv_json::Object* map = builds->if_object();
        if (map == nullptr) return fail("`builds` must be an object");
        for (const auto& [word, path] : *map) {
            ZUV_TRY(path_text_value, text_of(path, "builds"));
            r.builds[word] = fs::path(std::move(path_text_value));
        }
    }
    if (const zuv_json::Value* hash = m.find("settings_hash")) {
        ZUV_TRY(hash_text, text_of(*hash, "settings_hash"));
        r.settings_hash = std::move(hash_text);
    }
    ZUV_TRY(work, m.need("work_dir"));
    ZUV_TRY(work_text, text_of(*work, "work_dir"));
    r.work_dir = fs::path(std::move(work_text));
    if (const zuv_json::Value* need = m.find("need"); need && !need->is_null()) {
        const auto* items = need->if_array();
        if (items == nullptr || items->size() != 3)
            return fail("a need is a kind, a message and an address");
        ZUV_TRY(kind, enum_text((*items)[0], zuv_hook::need_kind_texts, "need"));
        ZUV_TRY(need_message, text_of((*items)[1], "need message"));
        ZUV_TRY(need_url, optional_text_of(&(*items)[2], "need address"));
        r.need = JobNeed{static_cast<zuv_hook::NeedKind>(kind), std::move(need_message),
                         std::move(need_url)};
    }
    return r;
}

// A file that can't be read, one beyond the size limit and one that doesn't parse all give
// nullopt; the caller can't tell them apart.
std::optional<JobRecord> JobRecord::read_file(const fs::path& path) {
    auto bytes = zuv_base::read_regular_file(path, record_limit);
    if (!bytes) return std::nullopt;
    auto record =
        parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!record) return std::nullopt;
    return std::move(*record);
}

void JobRecord::write() const {
    write(settings_folder());
}

// Gives up silently when the id is no plain name, when there is no folder for the Hook or when a
// path can't be written as text; the outcome of the file write is dropped as well. A caller that
// needs to know whether the record was saved can't learn it here. The file name comes from the id
// alone, so saving a job again goes to the same file.
void JobRecord::write(const std::optional<fs::path>& settings) const {
    if (!is_plain_component(id)) return;
    const auto folder = hook_jobs_folder(hook, settings);
    if (!folder) return;
    // A failure here needs no handling of its own: without the folder the file write below fails
    // too.
    std::error_code ignored;
    fs::create_directories(*folder, ignored);
    auto text = to_text();
    if (!text) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
    (void)zuv_resource::write_file_replacing(*folder / (id + ".json"),
                                             std::span(bytes, text->size()));
}

void JobRecord::apply_event(JobRecord& record, JobProgress& progress, std::deque<std::string>& log,
                            const zuv_hook::Event& event) {
    using E = zuv_hook::Event;
    // The branches cover the event kinds by type, and the last `else` takes whatever is left as
    // the job's result. A new kind of event needs its own branch before it, or it would be read as
    // a result. The finish time isn't set here.
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, E::Progress>) {
                progress = JobProgress{e.message, e.fraction};
            } else if constexpr (std::is_same_v<T, E::Log>) {
                // The newest lines are kept: the line is added first, then lines leave at the
                // front until the limit holds again.
                log.push_back(e.line);
                while (log.size() > job_log_limit) log.pop_front();
            } else if constexpr (std::is_same_v<T, E::Check>) {
                // A check reported again replaces the earlier one with its id and moves to the
                // end: after a, b and a second a, the list is b, a.
                std::erase_if(record.checks, [&](const CheckRecord& c) { return c.id == e.id; });
                record.checks.push_back(CheckRecord{e.id, e.section, e.label, e.status, e.detail,
                                                    e.fulfilment, e.field, e.url});
            } else if constexpr (std::is_same_v<T, E::Artifact>) {
                record.artifacts.emplace_back(e.label, e.path);
            } else if constexpr (std::is_same_v<T, E::Need>) {
                // A single need is kept, so a later one replaces the earlier.
                record.need = JobNeed{e.need, e.message, e.url};
            } else {
                // Status, message and details are overwritten outright. The build and the address
                // are replaced only when the result carries them, so a result without them keeps
                // what the record already had.
                record.status = e.ok ? JobStatus::Succeeded : JobStatus::Failed;
                record.message = e.message;
                record.details = e.details;
                if (e.platform_build) record.platform_build = e.platform_build;
                if (e.url) record.url = e.url;
            }
        },
        event.value);
}

// Fails when the project, a build, the work folder, the output or the user folder has a path that
// isn't valid UTF-8. No partial request is returned.
Result<std::string> HookRequest::to_text() const {
    zuv_json::Writer w;
    w.begin_object();
    w.key("protocol");
    w.integer(std::uint64_t{1});
    w.key("project");
    ZUV_TRY(project_text, path_text(project));
    w.string(project_text);
    w.key("title");
    w.string(title);
    w.key("version");
    w.string(version);
    w.key("zuv_version");
    w.string(zuv_version);
    w.key("build_id");
    w.string(build_id);
    w.key("zuv_dir");
    w.string(zuv_dir);
    w.key("settings");
    w.value(zuv_json::Value(settings));
    w.key("builds");
    if (auto written = write_builds(w, builds); !written) return std::unexpected(written.error());
    w.key("buildable");
    w.begin_array();
    for (const std::string& word : buildable) w.string(word);
    w.end_array();
    w.key("work_dir");
    ZUV_TRY(work_text, path_text(work_dir));
    w.string(work_text);
    w.key("out");
    ZUV_TRY(out_text, path_text(out));
    w.string(out_text);
    w.key("user_dir");
    ZUV_TRY(user_text, path_text(user_dir));
    w.string(user_text);
    w.key("authorized");
    w.boolean(authorized);
    w.end_object();
    return std::move(w).take();
}

// Gives nullopt without a settings folder or with a Hook id that is no plain name, since an id
// such as ".." would lead out of the jobs folder. The folder need not exist: write creates it, and
// load_job_history treats a missing one as an empty history.
std::optional<fs::path> hook_jobs_folder(std::string_view hook_id,
                                         const std::optional<fs::path>& settings) {
    if (!settings || !is_plain_component(hook_id)) return std::nullopt;
    return *settings / "hook-jobs" / std::string(hook_id);
}

std::optional<fs::path> hook_jobs_folder(std::string_view hook_id) {
    return hook_jobs_folder(hook_id, settings_folder());
}

// Reading the history also changes the disk: unfinished records other than `running_job` are saved
// again as interrupted, and records beyond the limit are deleted. A caller with a job in progress
// must pass its id, or that job's record is marked as interrupted while it still runs.
std::vector<JobRecord> load_job_history(std::string_view hook_id,
                                        const std::optional<std::string>& running_job,
                                        const std::optional<fs::path>& settings) {
    std::vector<JobRecord> list;
    const auto folder = hook_jobs_folder(hook_id, settings);
    if (!folder) return list;
    std::error_code error;
    fs::directory_iterator it(*folder, error);
    if (error) return list;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().native();
        const auto dot = name.rfind('.');
        // The extension is what follows the last dot, and something must stand before it: "a.json"
        // and "a.b.json" pass, while ".json", "json" and "a.json.tmp" are skipped.
        if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "json") continue;
        std::error_code kind_error;
        if (entry.is_directory(kind_error)) continue;
        // A file that gives no record is left where it is and doesn't count towards the history
        // limit.
        if (auto record = JobRecord::read_file(entry.path())) list.push_back(std::move(*record));
    }
    for (JobRecord& record : list) {
        const bool unfinished =
            record.status == JobStatus::Running || record.status == JobStatus::Waiting;
        // Running and Waiting are states of a live job. Unless the record belongs to the job in
        // progress, nothing will finish it any more, so it is closed here.
        if (!unfinished || (running_job && record.id == *running_job)) continue;
        record.status = JobStatus::Interrupted;
        record.message = std::string(interrupted_message);
        // The real end is unknown. The start time stands in for it, so the record has a finish
        // time and a duration of zero.
        if (!record.finished_at) record.finished_at = record.started_at;
        record.write(settings);
    }
    // Newest first. This must come before the trimming below, which takes everything from the
    // limit's index onwards as the oldest. Records started in the same second keep the order in
    // which the folder listed them, which is unspecified.
    std::stable_sort(list.begin(), list.end(), [](const JobRecord& a, const JobRecord& b) {
        return a.started_at > b.started_at;
    });
    for (std::size_t i = job_history_limit; i < list.size(); ++i) {
        const JobRecord& old = list[i];
        // Only a record's own file and its own work folder go: a record
        // naming another id or a folder elsewhere deletes nothing of it.
        if (!is_plain_component(old.id)) continue;
        std::error_code ignored;
        fs::remove(*folder / (old.id + ".json"), ignored);
        if (old.work_dir == *folder / old.id) fs::remove_all(old.work_dir, ignored);
    }
    // The test matters: resize on a shorter list would pad it with empty records up to the limit.
    if (list.size() > job_history_limit) list.resize(job_history_limit);
    return list;
}

std::vector<JobRecord> load_job_history(std::string_view hook_id,
                                        const std::optional<std::string>& running_job) {
    return load_job_history(hook_id, running_job, settings_folder());
}

// Builds an id that differs between calls: the process id separates programs running at once, and
// the counter separates calls of one process that read the same clock value. With the clock at
// 1700000000000000042 ns, seconds is 1700000000 and within is 42, so the id starts
// "1700000000-000000042-". The id also names the record's file, so a stage word must hold nothing
// that is_plain_component refuses.
std::string make_job_id(JobStage stage) {
    static std::atomic<std::uint32_t> counter{0};
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const long long seconds = nanos < 0 ? 0 : nanos / 1'000'000'000;
    const long long within = nanos < 0 ? 0 : nanos % 1'000'000'000;
    // Relaxed order is enough: fetch_add hands each thread a different number, and no other data
    // depends on it.
    return fmt::format("{}-{:09}-{}-{}-{}", seconds, within, ::getpid(),
                       counter.fetch_add(1, std::memory_order_relaxed), word_of(stage));
}

namespace {

// Scans the record's object and the objects of its `checks` list for a key
// met twice. The text need not be valid: the parser judges that afterwards.
bool has_duplicate_key(std::string_view text) {
    // One open object or list; the vector of them is the path from the record down to the current
    // character. `keys` fills up only where repeats count. In {"checks":[{"id":1,"id":2}]} the
    // second "id" is reported, but in {"builds":{"a":1,"a":2}} nothing is, because the inner
    // object doesn't have unique_keys set.
    struct Level {
        bool object = false;
        bool expect_key = false;
        bool unique_keys = false;  // the record or one of its checks
        bool checks_list = false;  // the record's `checks` array
        std::string last_key;
        std::vector<std::string> keys;
    };
    std::vector<Level> levels;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // The whole string is consumed here, so a bracket, comma or colon inside it can't be
            // taken for structure.
            std::string s;
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash is copied together with the character after it, so an escaped quote
                // doesn't end the string.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    s += text[i];
                    ++i;
                }
                s += text[i];
                ++i;
            }
            // Steps over the closing quote. In text that ends inside a string this goes one past
            // the end, which the loop's `<` test still stops.
            ++i;
            // A string is a key only directly in an object, after its opening brace or a comma.
            // Clearing expect_key makes the next string there a value, so {"id":"hook","hook":"x"}
            // has no repeat.
            if (!levels.empty() && levels.back().object && levels.back().expect_key) {
                Level& level = levels.back();
                if (level.unique_keys) {
                    if (std::find(level.keys.begin(), level.keys.end(), s) != level.keys.end())
                        return true;
                    level.keys.push_back(s);
                }
                level.last_key = std::move(s);
                level.expect_key = false;
            }
            continue;
        }
        if (c == '{') {
            // Worked out before the new level is pushed, so back() is still the parent: no parent
            // means the record itself, and a parent marked checks_list means one of its checks.
            const bool unique = levels.empty() || levels.back().checks_list;
            Level level;
            level.object = true;
            level.expect_key = true;
            level.unique_keys = unique;
            levels.push_back(std::move(level));
        } else if (c == '[') {
            // Exactly one open level means the list belongs to the record itself; a key named
            // "checks" deeper down doesn't count.
            const bool checks =
                levels.size() == 1 && levels.back().object && levels.back().last_key == "checks";
            Level level;
            level.checks_list = checks;
            levels.push_back(std::move(level));
        } else if (c == '}' || c == ']') {
            // The kind of bracket isn't compared. The test for an empty stack keeps a stray
            // closing bracket from popping what isn't there.
            if (!levels.empty()) levels.pop_back();
        } else if (c == ',') {
            // After a comma the next string is a key in an object but an element in a list, so
            // lists leave expect_key alone.
            if (!levels.empty() && levels.back().object) levels.back().expect_key = true;
        }
        ++i;
    }
    return false;
}

}  // namespace

}  // namespace zuv_editor
