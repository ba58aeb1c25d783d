// The file transfer service: lists, uploads and downloads over the product
// channel; the local side (safe names, regular files only, staged writes)
// lives in local_files.hpp.

#include "zmt/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/spdlog.h>
#include <tinyxml2.h>

#include "api/local_files.hpp"
#include "api/method_checks.hpp"
#include "api/robot_impl.hpp"
#include "client/procedure_id.hpp"
#include "client/zmt_client.hpp"
#include "zmt/escaped_text.hpp"

namespace talvor::zmt {

namespace fs = std::filesystem;
using zmt_impl::kMaxTransferFileBytes;
using zmt_impl::LocalFile;
using zmt_impl::MethodChecks;
using zmt_impl::StagedFiles;

/// The empty file that marks a downloaded project's directory.
constexpr char kProjectMarker[] = ".project";

class FileIO::Impl {
 public:
  Impl(std::shared_ptr<zmt_impl::ZMTClient> c, const Robot& r) : client(std::move(c)), robot(&r) {}
  virtual ~Impl() = default;

  std::shared_ptr<zmt_impl::ZMTClient> client;
  const Robot* robot;

  std::vector<std::string> List(std::uint16_t procedure, const MethodChecks& check) const {
    std::vector<std::string> names;
    check.Replied(client->operations_rpc->RequestStringList(procedure, names));
    return names;
  }

  // Reads one local file to upload; refuses what is not a readable regular
  // file and what exceeds the limit, with the texts of `kind`.
  static LocalFile Load(const fs::path& path, const std::string& kind, const MethodChecks& check) {
    LocalFile file = zmt_impl::LoadLocalFile(path, kMaxTransferFileBytes);
    if (file.status == LocalFile::Status::kUnreadable) {
      check.Fail<std::invalid_argument>("Failed to load " + kind + " file [" + path.string() + "]");
    }
    if (file.status == LocalFile::Status::kTooLarge) {
      check.Fail<std::length_error>("Size of the " + kind + " file [" + path.string() + "] has exceeded limit (" +
                                    std::to_string(file.size) + "/" + std::to_string(kMaxTransferFileBytes) +
                                    " bytes)");
    }
    return file;
  }

  // Creates `dir` (and its missing parents); returns what it created.
  static std::vector<fs::path> MakeDirectory(const fs::path& dir, const MethodChecks& check) {
    try {
      return zmt_impl::CreateDirectories(dir);
    } catch (const fs::filesystem_error& e) {
      throw fs::filesystem_error(
          check.Text("Failed to create directory [" + dir.string() + "]: " + e.what()), e.path1(), e.path2(),
          e.code());
    }
  }

  // Refuses a target that is a symbolic link, before anything is written.
  static void RefuseLink(const fs::path& target, const MethodChecks& check) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
      check.Fail<std::runtime_error>("Target [" + target.string() + "] is a symbolic link");
    }
  }

  // A name that decides where a file lands: one plain path component.
  template <class E>
  static void RequirePlainName(const std::string& name, const std::string& what, const MethodChecks& check) {
    if (!zmt_impl::IsPlainFileName(name)) {
      check.Fail<E>(what + " [" + name + "] is not a single plain path component");
    }
  }
};

namespace {

// Gives a save up: removes the staging files of `files` (when given) and the
// directories made for the save, as far as they are empty, then throws
// std::runtime_error `what`.
[[noreturn]] void AbandonSave(const std::vector<fs::path>& created, const MethodChecks& check,
                              const std::string& what, StagedFiles* files = nullptr) {
  if (files != nullptr) files->Discard();
  zmt_impl::RemoveEmptyDirectories(created);
  check.Fail<std::runtime_error>(what);
}

// The directory that the files go into, as `open` opens it; when that
// fails, removes the directories made for it and throws "Target [<dir>] is a
// symbolic link" or "Failed to save file [<first_target>]".
template <class Open>
zmt_impl::OpenDirectory OpenOrThrow(Open open, const fs::path& first_target, const std::vector<fs::path>& created,
                                    const MethodChecks& check) {
  zmt_impl::OpenDirectory dir = open();
  if (!dir.valid()) {
    std::error_code ec;
    AbandonSave(created, check,
                fs::is_symlink(fs::symlink_status(dir.path(), ec))
                    ? "Target [" + dir.path().string() + "] is a symbolic link"
                    : "Failed to save file [" + first_target.string() + "]");
  }
  return dir;
}

// Writes the staged files into place, or throws "Failed to save file
// [<target>]", naming also the files that were saved before it (they stay:
// each may have replaced an older file). Directories made for the set go
// again as far as they stay empty.
void CommitOrThrow(StagedFiles& files, const std::vector<fs::path>& created, const MethodChecks& check) {
  const StagedFiles::Outcome outcome = files.Commit();
  if (outcome.failed.empty()) return;
  std::string text = "Failed to save file [" + outcome.failed.string() + "]";
  for (std::size_t i = 0; i < outcome.saved.size(); ++i) {
    text += (i == 0 ? " after saving [" : ", [") + outcome.saved[i].string() + "]";
  }
  AbandonSave(created, check, text);  // Commit left no staging file
}

// Stages one file, or cleans up and throws "Failed to save file [<target>]".
void StageOrThrow(StagedFiles& files, const zmt_impl::OpenDirectory& dir, const std::string& name,
                  const std::vector<std::uint8_t>& bytes, const std::vector<fs::path>& created,
                  const MethodChecks& check) {
  if (!files.Stage(name, bytes)) {
    AbandonSave(created, check, "Failed to save file [" + (dir.path() / name).string() + "]", &files);
  }
}

// `dir` with its trailing separators removed (a root stays itself).
fs::path WithoutTrailingSeparators(const std::string& dir) {
  std::string s = dir;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

}  // namespace

FileIO::FileIO(const Robot& robot)
    : pimpl(std::make_unique<Impl>(zmt_impl::ServiceClientOf(robot, MethodChecks("FileIO", "")), robot)) {}

FileIO::~FileIO() = default;

std::vector<std::string> FileIO::traj_files_list() const {
  return pimpl->List(zmt_impl::GET_TRAJ_FILE_LIST, MethodChecks("FileIO", "traj_files_list"));
}

std::vector<std::string> FileIO::projects_list() const {
  return pimpl->List(zmt_impl::GET_PROJECT_LIST, MethodChecks("FileIO", "projects_list"));
}

void FileIO::UploadTrajFile(const std::string& file_dir, const std::string& file_name) {
  const MethodChecks check("FileIO", "UploadTrajFile");
  const fs::path path = fs::path(file_dir) / file_name;
  const LocalFile file = Impl::Load(path, "trajectory", check);
  // The robot learns the file's own name, never a local path.
  const std::string remote_name = path.filename().string();
  check.Delivered(pimpl->client->operations_rpc->SendFile(zmt_impl::UPLOAD_TRAJ_FILE, remote_name, file.crc32,
                                                          file.bytes),
                  "Failed to upload trajectory file [" + path.string() + "]");
}

namespace {

std::vector<std::uint8_t> FetchTrajFile(const FileIO& io, zmt_impl::ZMTClient& client, const std::string& file_name,
                                        const MethodChecks& check) {
  const std::vector<std::string> names = io.traj_files_list();
  if (std::find(names.begin(), names.end(), file_name) == names.end()) {
    check.Fail<std::invalid_argument>("The specified trajectory file [" + file_name + "] does not exist");
  }
  std::vector<std::uint8_t> bytes;
  check.Delivered(client.operations_rpc->RequestFile(zmt_impl::DOWNLOAD_TRAJ_FILE, file_name, bytes),
                  "Failed to download trajectory file [" + file_name + "]");
  return bytes;
}

}  // namespace

std::string FileIO::DownloadTrajFile(const std::string& file_name) {
  const MethodChecks check("FileIO", "DownloadTrajFile");
  const std::vector<std::uint8_t> bytes = FetchTrajFile(*this, *pimpl->client, file_name, check);
  return std::string(bytes.begin(), bytes.end());
}

void FileIO::DownloadTrajFile(const std::string& file_name, const std::string& save_dir) {
  const MethodChecks check("FileIO", "DownloadTrajFile");
  const std::vector<std::uint8_t> bytes = FetchTrajFile(*this, *pimpl->client, file_name, check);
  Impl::RequirePlainName<std::invalid_argument>(file_name, "File name", check);
  const fs::path target = fs::path(save_dir) / file_name;
  Impl::RefuseLink(target, check);
  const std::vector<fs::path> created = Impl::MakeDirectory(save_dir, check);
  const zmt_impl::OpenDirectory dir =
      OpenOrThrow([&] { return zmt_impl::OpenDirectory::Open(save_dir); }, target, created, check);
  StagedFiles files(dir);
  StageOrThrow(files, dir, file_name, bytes, created, check);
  CommitOrThrow(files, created, check);
}

void FileIO::UploadProject(const std::string& project_dir) {
  const MethodChecks check("FileIO", "UploadProject");
  check.Idle(pimpl->robot->mode());
  const fs::path dir = WithoutTrailingSeparators(project_dir);
  const std::string project_name = dir.filename().string();
  // Both files are loaded and checked before either is sent.
  std::vector<std::pair<fs::path, LocalFile>> files;
  for (const char* extension : {".proj", ".plan"}) {
    const fs::path path = dir / (project_name + extension);
    files.emplace_back(path, Impl::Load(path, "project", check));
  }
  for (const auto& [path, file] : files) {
    check.Delivered(pimpl->client->operations_rpc->SendFile(zmt_impl::UPLOAD_PROJECT_FILE,
                                                            path.filename().string(), file.crc32, file.bytes),
                    "Failed to upload project file [" + path.string() + "]");
  }
}

void FileIO::DownloadProject(const std::string& project_name, const std::string& save_dir) {
  const MethodChecks check("FileIO", "DownloadProject");
  const std::vector<std::string> names = projects_list();
  if (std::find(names.begin(), names.end(), project_name) == names.end()) {
    check.Fail<std::invalid_argument>("The specified project [" + project_name + "] does not exist");
  }
  Impl::RequirePlainName<std::invalid_argument>(project_name, "Project name", check);
  // Both files are fetched before anything is written.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> fetched;
  for (const char* extension : {".proj", ".plan"}) {
    const std::string name = project_name + extension;
    std::vector<std::uint8_t> bytes;
    check.Delivered(pimpl->client->operations_rpc->RequestFile(zmt_impl::DOWNLOAD_PROJECT_FILE, name, bytes),
                    "Failed to download project file [" + name + "]");
    fetched.emplace_back(name, std::move(bytes));
  }
  // The project's directory is named by the controller: never through a link.
  const fs::path dir = fs::path(save_dir) / project_name;
  Impl::RefuseLink(dir, check);
  const fs::path marker = dir / kProjectMarker;
  for (const auto& entry : fetched) Impl::RefuseLink(dir / entry.first, check);
  Impl::RefuseLink(marker, check);
  const std::vector<fs::path> created = Impl::MakeDirectory(dir, check);
  // The save directory is the caller's (a link to one included); the
  // project's directory inside it is opened without following a link, and
  // everything after is written relative to it.
  const zmt_impl::OpenDirectory parent =
      OpenOrThrow([&] { return zmt_impl::OpenDirectory::Open(save_dir); }, dir / fetched[0].first, created, check);
  const zmt_impl::OpenDirectory project = OpenOrThrow(
      [&] { return zmt_impl::OpenDirectory::OpenInside(parent, project_name); }, dir / fetched[0].first, created,
      check);
  StagedFiles files(project);
  for (const auto& [name, bytes] : fetched) StageOrThrow(files, project, name, bytes, created, check);
  if (!files.Stage(kProjectMarker, {})) {
    AbandonSave(created, check, "Failed to create marker file [" + marker.string() + "]", &files);
  }
  CommitOrThrow(files, created, check);
  struct stat st {};
  if (::fstatat(project.fd(), kProjectMarker, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    check.Fail<std::runtime_error>("Failed to create marker file [" + marker.string() + "]");
  }
}

void FileIO::DownloadCollisionMesh(const std::string& save_dir) {
  const MethodChecks check("FileIO", "DownloadCollisionMesh");
  const fs::path root(save_dir);
  auto& rpc = *pimpl->client->operations_rpc;
  std::vector<std::uint8_t> urdf;
  check.Delivered(rpc.RequestFile(zmt_impl::DOWNLOAD_URDF, pimpl->robot->info().serial_num + ".urdf", urdf),
                  "Failed to obtain URDF");

  tinyxml2::XMLDocument doc;
  if (doc.Parse(reinterpret_cast<const char*>(urdf.data()), urdf.size()) != tinyxml2::XML_SUCCESS) {
    check.Fail<std::runtime_error>("Failed to parse the URDF obtained from server");
  }
  const tinyxml2::XMLElement* robot = doc.FirstChildElement("robot");
  if (robot == nullptr) check.Fail<std::runtime_error>("Failed to find <robot> field in URDF");

  std::map<std::string, std::string> meshes;  // link name -> mesh path, first entry kept
  for (const tinyxml2::XMLElement* link = robot->FirstChildElement("link"); link != nullptr;
       link = link->NextSiblingElement("link")) {
    const char* name = link->Attribute("name");
    if (name == nullptr) check.Fail<std::runtime_error>("Invalid link contained in URDF");
    const tinyxml2::XMLElement* collision = link->FirstChildElement("collision");
    const tinyxml2::XMLElement* geometry = collision ? collision->FirstChildElement("geometry") : nullptr;
    const tinyxml2::XMLElement* mesh = geometry ? geometry->FirstChildElement("mesh") : nullptr;
    const char* filename = mesh ? mesh->Attribute("filename") : nullptr;
    if (filename == nullptr) continue;
    std::string path = filename;
    if (path.rfind("package://", 0) == 0) path.erase(0, 10);
    meshes.emplace(name, path);
  }
  // Link names come from the controller and name the saved files: each must
  // give one plain file name before anything is written.
  std::vector<std::pair<std::string, std::string>> targets;  // mesh path, file name in save_dir
  for (const auto& [link, path] : meshes) {
    const std::string file_name = link + fs::path(path).extension().string();
    Impl::RequirePlainName<std::runtime_error>(file_name, "Link name", check);
    targets.emplace_back(path, file_name);
  }

  for (const auto& entry : targets) Impl::RefuseLink(root / entry.second, check);
  const std::vector<fs::path> created = Impl::MakeDirectory(root, check);
  if (targets.empty()) return;
  const zmt_impl::OpenDirectory dir = OpenOrThrow([&] { return zmt_impl::OpenDirectory::Open(root); },
                                                  root / targets[0].second, created, check);
  StagedFiles files(dir);
  for (const auto& [path, name] : targets) {
    std::vector<std::uint8_t> bytes;
    if (rpc.RequestFile(zmt_impl::DOWNLOAD_MESH_FILE, path, bytes).code != OK) {
      AbandonSave(created, check, "Failed to download mesh file [" + path + "]", &files);
    }
    StageOrThrow(files, dir, name, bytes, created, check);
  }
  CommitOrThrow(files, created, check);
  for (const auto& entry : targets) {
    spdlog::debug("[talvor::zmt::FileIO::DownloadCollisionMesh] Saved file [{}]",
                  zmt::EscapeText((dir.path() / entry.second).string()));
  }
}

}  // namespace talvor::zmt
