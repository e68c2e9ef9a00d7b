/*
 * Packs every regular file under a folder into an archive, optionally appended to a copy of a
 * player program. Parse turns the arguments into Options. GameNamesUnder collects the files' game
 * names, skipping the archive being written and its volumes, and sorts them. Run adds the names to
 * a collection opened on the folder and writes it through a stream created with the chosen volume
 * size. With --exe the player's bytes come first, and the archive is followed by its start offset
 * as a 32-bit integer and then "kv".
 */
#include <algorithm>
#include <filesystem>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "platform/files.h"
#include "platform/loose_files.h"
#include "vfs/vrfiles.h"

namespace kiso::tool {
namespace {

namespace fs = std::filesystem;

int Run(const Args& args);

const Command kPack{
    "pack", "[--version 0|100|101|102] [--volume-size BYTES] [--exe PLAYER] DIR ARCHIVE",
    "write every file under DIR into ARCHIVE (names stored in Shift-JIS with '\\'); --exe "
    "appends it to a copy of PLAYER",
    &Run};
KISOTOOL_COMMAND(kPack);

struct Options {
    int32_t version = kArchiveVersion;
    int64_t volume_size = TKsBigFileStream::kVolumeSize;
    std::string player;
    std::string dir;
    std::string archive;
};

// nullopt after a usage error was reported through status.
std::optional<Options> Parse(const Args& args, int& status) {
    // Options may come in any order; an option name with no value after it falls through to the
    // unknown-option branch.
    Options options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--version" && has_value) {
            if (!ParseNumber(args[++i], options.version) ||
                (options.version != 0 && options.version != 100 && options.version != 101 &&
                 options.version != 102)) {
                status = UsageError(kPack, "--version takes 0, 100, 101 or 102");
                return std::nullopt;
            }
        } else if (a == "--volume-size" && has_value) {
            if (!ParseNumber(args[++i], options.volume_size) || options.volume_size <= 0) {
                status = UsageError(kPack, "--volume-size takes a positive number of bytes");
                return std::nullopt;
            }
        } else if (a == "--exe" && has_value) {
            options.player = args[++i];
        } else if (a.starts_with("--")) {
            status = UsageError(kPack, "unknown option " + a);
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        status = UsageError(kPack, "expected a folder and an archive");
        return std::nullopt;
    }
    options.dir = positional[0];
    options.archive = positional[1];
    return options;
}

// The archive being written, or one of its volumes.
bool IsOutput(const fs::path& file, const fs::path& archive) {
    // A volume is a file beside the archive with the same stem and a three-digit extension, e.g.
    // game.001 next to game.dat.
    if (file == archive) return true;
    const std::string ext = file.extension().string();
    return file.parent_path() == archive.parent_path() && file.stem() == archive.stem() &&
           ext.size() == 4 && std::all_of(ext.begin() + 1, ext.end(), ::isdigit);
}

std::string GameName(const fs::path& relative) {
    std::string name;
    for (const auto& part : relative) {
        const std::string disk = part.string();
        const std::string game = platform::GameNameOf(disk);
        // The name is refused when GameNameOf's result holds more '?' than the disk name does,
        // e.g. one against none.
        if (std::count(game.begin(), game.end(), '?') > std::count(disk.begin(), disk.end(), '?'))
            throw EKisoError(
                Utf8ToCp932(relative.string() + ": the name cannot be written in Shift-JIS"));
        // Path parts are joined with '\\', the separator the archive stores.
        if (!name.empty()) name += '\\';
        name += game;
    }
    return name;
}

std::vector<std::string> GameNamesUnder(const std::string& dir, const fs::path& archive) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // Compared in the same absolute, normalized form Run gives the archive path, so a relative
        // output path inside DIR is still recognized.
        if (IsOutput(fs::absolute(entry.path()).lexically_normal(), archive)) continue;
        names.push_back(GameName(entry.path().lexically_relative(dir)));
    }
    // Sorted so the entry order does not depend on the order in which directories are iterated.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteInt32(TKsBigStream& out, int64_t value) {
    // The offset must fit the trailer's 32 bits; its bytes are written in the host's byte order.
    if (value > INT32_MAX) throw EKisoError("the player is too large for the archive trailer");
    const auto v = static_cast<int32_t>(value);
    out.WriteBytes(std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
}

int Run(const Args& args) {
    int status = 0;
    const auto options = Parse(args, status);
    if (!options) return status;
    if (!platform::DirectoryExists(options->dir)) return Fail(options->dir + ": no such folder");
    if (!options->player.empty() && !platform::FileExists(options->player))
        return Fail(options->player + ": no such program");

    TVrFileCollection collection;
    collection.Open(options->dir);
    const fs::path archive_path = fs::absolute(options->archive).lexically_normal();
    for (const std::string& name : GameNamesUnder(options->dir, archive_path))
        collection.AddEntry(name);

    TKsBigFileStream out(options->archive, TKsBigFileStream::TMode::Create, options->volume_size);
    if (!options->player.empty()) {
        TKsBigFileStream player(options->player, TKsBigFileStream::TMode::Read,
                                TKsBigFileStream::kUnsplit);
        out.CopyFrom(player, player.Size());
    }
    // Where the archive begins: just past the player's bytes when --exe is given.
    const int64_t start = out.Position();
    collection.WriteArchive(out, options->version);
    if (!options->player.empty()) {
        WriteInt32(out, start);
        out.WriteBytes("kv");
    }
    return 0;
}

}  // namespace
}  // namespace kiso::tool
