/*
 * Copies joint origins from the robot's URDF, obtained through a caller-supplied fetcher, into a
 * template file. SyncUrdfTemplate rewrites the rpy and xyz attributes of template joints with
 * matching names. SyncKinematicsYamlTemplate writes x, y, z, roll, pitch and yaw under the
 * template's kinematics map. Both read the template before fetching, so a missing or broken
 * template fails without a download. Robot joints that have no name or no match are skipped, and
 * the result is written whole through ReplaceFileContents.
 */
#include "model/template_sync.hpp"

#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <tinyxml2.h>
#include <yaml-cpp/yaml.h>

#include "model/file_replace.hpp"
#include "model/number_reading.hpp"
#include "zmt/escaped_text.hpp"
#include "zmt/internal/number_text.hpp"

namespace talvor::zmt_impl {

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Each exception text of the two operations begins with one of these prefixes.
const char kSyncUrdf[] = "[talvor::zmt::Model::SyncURDF] ";
const char kSyncYaml[] = "[talvor::zmt::Model::SyncKinematicsYAML] ";

// The robot's URDF, fetched and parsed; `prefix` names the operation in errors.
void FetchRobotUrdf(const UrdfFetcher& fetch_urdf, const char* prefix, XMLDocument& doc) {
  const std::optional<std::string> text = fetch_urdf();
  // An empty optional means the download failed, which is reported apart from a parse failure.
  if (!text) {
    throw std::runtime_error(std::string(prefix) + "Failed to obtain URDF from server");
  }
  if (doc.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS) {
    throw std::runtime_error(std::string(prefix) + "Failed to parse the URDF obtained from server");
  }
}

// A number as the YAML library writes a double (17 significant digits,
// ".nan", ".inf", "-.inf"), in the classic locale.
std::string YamlNumber(double value) {
  if (std::isnan(value)) {
    return ".nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? ".inf" : "-.inf";
  }
  // Seventeen significant digits are enough for the text to read back as the same double.
  return FormatDouble(value, std::ios_base::dec, 17);
}

// Three numbers as "%lf %lf %lf" reads them; those not read are 0.
void SetTriple(YAML::Node entry, const char* text, const char* const keys[3]) {
  double values[3] = {0.0, 0.0, 0.0};
  // The return value is ignored, so unreadable text never fails. Example: xyz "0.1 0.2" sets x
  // 0.1, y 0.2 and z 0.
  ReadNumbers(text, values, 3);
  for (int i = 0; i < 3; ++i) {
    entry[keys[i]] = YamlNumber(values[i]);
  }
}

}  // namespace

void SyncUrdfTemplate(const std::string& path, const UrdfFetcher& fetch_urdf) {
  XMLDocument templ(true, tinyxml2::PRESERVE_WHITESPACE);
  // A template that cannot be loaded is the caller's input and throws invalid_argument; failures
  // on the robot side throw runtime_error.
  if (templ.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
    throw std::invalid_argument(std::string(kSyncUrdf) + "Failed to load template URDF at [" + path + "]");
  }
  XMLDocument robot_doc(true, tinyxml2::PRESERVE_WHITESPACE);
  FetchRobotUrdf(fetch_urdf, kSyncUrdf, robot_doc);
  const XMLElement* robot = robot_doc.FirstChildElement("robot");
  XMLElement* templ_robot = templ.FirstChildElement("robot");
  if (robot == nullptr || templ_robot == nullptr) {
    throw std::runtime_error(std::string(kSyncUrdf) + "Failed to find <robot> element in URDF");
  }
  for (const XMLElement* joint = robot->FirstChildElement("joint"); joint != nullptr;
       joint = joint->NextSiblingElement("joint")) {
    const char* name = joint->Attribute("name");
    if (name == nullptr) {
      continue;
    }
    XMLElement* match = templ_robot->FirstChildElement("joint");
    // The search takes the first template joint whose name equals the robot joint's, skipping
    // template joints without a name.
    while (match != nullptr && (match->Attribute("name") == nullptr || std::string(match->Attribute("name")) != name)) {
      match = match->NextSiblingElement("joint");
    }
    if (match == nullptr) {
      continue;
    }
    const XMLElement* origin = joint->FirstChildElement("origin");
    XMLElement* templ_origin = match->FirstChildElement("origin");
    // Texts are copied only when both joints have an <origin> and the robot's has both attributes.
    // They are copied verbatim, so numbers keep the robot's formatting.
    if (origin != nullptr && templ_origin != nullptr && origin->Attribute("rpy") != nullptr &&
        origin->Attribute("xyz") != nullptr) {
      templ_origin->SetAttribute("rpy", origin->Attribute("rpy"));
      templ_origin->SetAttribute("xyz", origin->Attribute("xyz"));
    }
  }
  // The printer writes into memory in non-compact form. CStrSize counts the terminating null,
  // hence the - 1 below.
  tinyxml2::XMLPrinter printer(nullptr, false);
  templ.Print(&printer);
  if (!ReplaceFileContents(path, std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)))) {
    throw std::runtime_error(std::string(kSyncUrdf) + "Failed to save updated URDF to [" + path + "]");
  }
}

std::size_t SyncKinematicsYamlTemplate(const std::string& path, const UrdfFetcher& fetch_urdf) {
  YAML::Node root;
  try {
    // A missing file or a YAML syntax error both surface here as YAML::Exception.
    root = YAML::LoadFile(path);
  } catch (const YAML::Exception&) {
    throw std::invalid_argument(std::string(kSyncYaml) + "Failed to load template YAML at [" + path + "]");
  }
  if (!root.IsDefined()) {
    throw std::invalid_argument(std::string(kSyncYaml) + "Failed to load template YAML at [" + path + "]");
  }
  // The lookup goes through a const reference so that testing for the key never adds it to the
  // map.
  if (!root.IsMap() || !static_cast<const YAML::Node&>(root)["kinematics"].IsDefined()) {
    throw std::invalid_argument(std::string(kSyncYaml) + "Missing <kinematics> root node in the template YAML");
  }
  // A Node is a handle, so writes through `kinematics` and `entry` change the tree held by `root`.
  YAML::Node kinematics = root["kinematics"];
  XMLDocument robot_doc(true, tinyxml2::PRESERVE_WHITESPACE);
  FetchRobotUrdf(fetch_urdf, kSyncYaml, robot_doc);
  const XMLElement* robot = robot_doc.FirstChildElement("robot");
  if (robot == nullptr) {
    throw std::runtime_error(std::string(kSyncYaml) + "Failed to find <robot> element in URDF");
  }
  static const char* const kPosition[3] = {"x", "y", "z"};
  static const char* const kRotation[3] = {"roll", "pitch", "yaw"};
  std::size_t count = 0;
  for (const XMLElement* joint = robot->FirstChildElement("joint"); joint != nullptr;
       joint = joint->NextSiblingElement("joint")) {
    const char* name = joint->Attribute("name");
    // Only joints already listed under kinematics are written, so the YAML never gains new joint
    // entries.
    if (name == nullptr || !static_cast<const YAML::Node&>(kinematics)[name].IsDefined()) {
      continue;
    }
    const XMLElement* origin = joint->FirstChildElement("origin");
    if (origin == nullptr) {
      continue;
    }
    YAML::Node entry = kinematics[name];
    // xyz and rpy are each written only if present. A joint whose origin has neither attribute is
    // still counted.
    if (const char* xyz = origin->Attribute("xyz")) {
      SetTriple(entry, xyz, kPosition);
    }
    if (const char* rpy = origin->Attribute("rpy")) {
      SetTriple(entry, rpy, kRotation);
    }
    spdlog::debug("[talvor::zmt::Model::SyncKinematicsYAML] Synced [{}]", zmt::EscapeText(name));
    ++count;
  }
  YAML::Emitter out;
  out << root;
  // The count is returned only after both emitting and writing succeed.
  if (!out.good() || !ReplaceFileContents(path, std::string(out.c_str(), out.size()))) {
    throw std::runtime_error(std::string(kSyncYaml) + "Failed to save updated YAML to [" + path + "]");
  }
  return count;
}

}  // namespace talvor::zmt_impl
