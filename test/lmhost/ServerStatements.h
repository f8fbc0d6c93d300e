// The statements the emulator sends the media-manager server, as its tests
// expect to find them in the server's statement log: each handle's hello
// and the lookups behind the orders, for the orders in process and through
// the binary alike. The server logs a task id of its own making as
// "task[#]"; the "...Report" forms are what follows an API-made task clause.
#pragma once

#include <string>

namespace ServerStatements {

inline std::string hello(const std::string& client, const std::string& instance, const std::string& password = "")
{
    return "hello client[\"" + client + "\"] instance[\"" + instance + "\"] password[\"" + password +
           "\"] language[\"mmp\"] clientversion [\"1.3.2.9\"];";
}

// Every attribute of a volume record, in the order the record takes them.
inline const std::string VOLUME_REPORT =
    "report[Volume.\"VolumeName\" Cartridge.\"CartridgePCL\" Cartridge.\"CartridgeGroupName\" "
    "Volume.\"ApplicationName\" Volume.\"VolumeTimeMountedLast\" Volume.\"VolumeTimeCreated\" "
    "Volume.\"VolumeNumberMounts\" Volume.\"UserAttribute1\" Volume.\"UserAttribute2\" "
    "Volume.\"UserAttribute3\" Volume.\"UserAttribute4\" Volume.\"UserAttribute5\" ]";

inline std::string volumeNamed(const std::string& name)
{
    return "streq(Volume.\"VolumeName\" \"" + name + "\")";
}

inline std::string cartridgeNamed(const std::string& pcl)
{
    return "streq(Cartridge.\"CartridgePCL\" \"" + pcl + "\")";
}

// The drive at `index` (counted from 1) in name order.
inline std::string driveReport(unsigned index)
{
    return "report[Drive.\"DriveName\" Drive.\"Manufacturer\" Drive.\"Model\" Drive.\"SerialNumber\" "
           "Drive.\"LibraryName\" Drive.\"DriveGroupName\" Drive.\"CartridgePCL\" Drive.\"DriveStateHard\" "
           "Drive.\"DriveDisabled\" Drive.\"DriveBroken\" Drive.\"DriveNumberMounts\" Drive.\"UserAttribute1\" "
           "Drive.\"UserAttribute2\" Drive.\"UserAttribute3\" Drive.\"UserAttribute4\" Drive.\"UserAttribute5\" "
           "Drive.\"ElementInfoTime\" Drive.\"ElementInfo\" Drive.\"SenseDataTime\" Drive.\"SenseData\"] number[" +
           std::to_string(index) + ".." + std::to_string(index) + "] order[strlohi(Drive.\"DriveName\")];";
}

// `verb` is "show" or "showex".
inline std::string driveShow(unsigned index, const std::string& verb = "show")
{
    return verb + " task[#] " + driveReport(index);
}

// Volumes `first` to `last` in name order, of those `match` selects (all
// when it is empty).
inline std::string volumeReport(long first, long last, const std::string& match = "")
{
    return VOLUME_REPORT + " number[" + std::to_string(first) + ".." + std::to_string(last) + "]" +
           (match.empty() ? std::string() : " match[" + match + "]") + " order[strlohi(Volume.\"VolumeName\")];";
}

inline std::string volumeShow(long first, long last, const std::string& match = "")
{
    return "show task[#] " + volumeReport(first, last, match);
}

// The group a category names, by its name.
inline std::string groupReport(const std::string& group)
{
    return "report[CartridgeGroup.\"CartridgeGroupName\" CartridgeGroup.\"CartridgeGroupPriority\" "
           "CartridgeGroup.\"IsScratchPool\"] number[1..1] match[streq(CartridgeGroup.\"CartridgeGroupName\" \"" +
           group + "\")] order[strlohi(CartridgeGroup.\"CartridgeGroupName\")];";
}

inline std::string groupShow(const std::string& group)
{
    return "show task[#] " + groupReport(group);
}

// What follows the task clause of the statements that make a category's
// group, link it to the emulator's application and move a volume into it.
inline std::string groupCreation(const std::string& group)
{
    return "type[CartridgeGroup] set[\"CartridgeGroupName\" \"" + group +
           "\"] set[\"CartridgeGroupPriority\" \"1000\"];";
}

inline std::string groupLink(const std::string& group)
{
    return "type[CartridgeGroupApplication] set[\"CartridgeGroupName\" \"" + group +
           "\" ] set[\"ApplicationName\" \"6261LM\"];";
}

inline std::string volumeMove(const std::string& volume, const std::string& group)
{
    return "match[regex(\"^" + volume + "\" cartridge.\"cartridgepcl\")] set[cartridge.\"cartridgegroupname\" \"" +
           group + "\"];";
}

inline std::string volumeCount(const std::string& match = "")
{
    return "show task[#] reportmode[number] report[Volume.\"VolumeName\"]" +
           (match.empty() ? std::string() : " match[" + match + "]") + ";";
}

} // namespace ServerStatements
