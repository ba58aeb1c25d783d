// Default handlers of the file procedures: files stored by name, returned
// with their CRC-32; an upload whose checksum does not match is refused;
// projects are listed by name, each stored as its ".proj" and ".plan" files.

#include <set>
#include <string>

#include "base/crc32.hpp"
#include "client/procedure_id.hpp"
#include "sim/sim_controller.hpp"

namespace talvor::sim {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;
namespace id = talvor::zmt_impl;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Picks the file map a procedure works on; ids not listed here, such as the trajectory ones, fall
// to traj_files. The reference points into the model, so use it only inside WithModel.
Files& Store(ControllerModel& m, std::uint16_t procedure) {
  switch (procedure) {
    case id::DOWNLOAD_URDF:
      return m.urdf_files;
    case id::GET_PROJECT_LIST:
    case id::UPLOAD_PROJECT_FILE:
    case id::DOWNLOAD_PROJECT_FILE:
      return m.project_files;
    case id::DOWNLOAD_MESH_FILE:
      return m.mesh_files;
    default:
      return m.traj_files;
  }
}

void FileList(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    // Names come out in std::map order, so the list is sorted.
    for (const auto& entry : Store(m, request.procedure_id)) {
      reply.string_container.push_back(entry.first);
    }
  });
}

// A project is the pair of files "<name>.proj" and "<name>.plan": the list
// names each project once, by its name.
void ProjectList(SimController& sim, const RPCRequest&, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    // The set merges the pair into one name and sorts: files a.plan, a.proj and b.proj give a, b.
    std::set<std::string> names;
    for (const auto& entry : m.project_files) {
      const std::string& file = entry.first;
      // A file with neither extension is left out; a file named just .proj gives the empty name.
      for (const std::string extension : {".proj", ".plan"}) {
        if (file.size() >= extension.size() &&
            file.compare(file.size() - extension.size(), extension.size(), extension) == 0) {
          names.insert(file.substr(0, file.size() - extension.size()));
        }
      }
    }
    reply.string_container.assign(names.begin(), names.end());
  });
}

void Upload(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  // The int must equal the CRC-32 of the bytes, bit-cast to a signed int; the upload then replaces
  // any file of the same name.
  if (request.string_args.size() != 1 || request.int_args.size() != 1 ||
      base::Crc32(request.raw_bytes_arg) != static_cast<std::uint32_t>(request.int_args[0])) {
    reply.success = false;
    return;
  }
  sim.WithModel([&](ControllerModel& m) { Store(m, request.procedure_id)[request.string_args[0]] = request.raw_bytes_arg; });
}

void Download(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  // Without exactly one name the request fails before the model is locked.
  if (request.string_args.size() != 1) {
    reply.success = false;
    return;
  }
  sim.WithModel([&](ControllerModel& m) {
    const Files& files = Store(m, request.procedure_id);
    const auto it = files.find(request.string_args[0]);
    if (it == files.end()) {
      reply.success = false;
      return;
    }
    // The reply carries the name, the bytes and their CRC-32, so a client can check them as Upload
    // checks its own.
    reply.string_container = {it->first};
    reply.raw_bytes_container = it->second;
    reply.int_container = {static_cast<std::int32_t>(base::Crc32(it->second))};
  });
}

}  // namespace

void RegisterFileProcedures(SimController& sim) {
  sim.SetHandler(id::GET_TRAJ_FILE_LIST, FileList);
  sim.SetHandler(id::GET_PROJECT_LIST, ProjectList);
  sim.SetHandler(id::UPLOAD_TRAJ_FILE, Upload);
  sim.SetHandler(id::UPLOAD_PROJECT_FILE, Upload);
  // One Download serves all four ids; Store chooses the map from the procedure id.
  for (const std::uint16_t p : {id::DOWNLOAD_URDF, id::DOWNLOAD_TRAJ_FILE, id::DOWNLOAD_PROJECT_FILE,
                                id::DOWNLOAD_MESH_FILE}) {
    sim.SetHandler(p, Download);
  }
}

}  // namespace talvor::sim
