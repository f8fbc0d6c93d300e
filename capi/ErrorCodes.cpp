/*
 * Turns the text of a server error response into a number by looking for known message ids in it.
 * The ids and their statuses sit in one constant table, and a single loop tries the rows from top
 * to bottom until one is found in the text. Nothing is kept between calls, so the result depends
 * on the text and the row order alone.
 */
#include "ErrorCodes.h"

#include <cstring>

namespace {

// The id is compared as a substring, case included, so a row matches wherever its characters
// occur, even inside a longer word.
struct MessageIdStatus {
    const char* id;
    int status;
};

// Searched in this order: callers branch on the status of the id that comes
// first here, whatever order the ids stand in the text. "VRZ3" is a prefix
// that covers the whole 3000 range.
constexpr MessageIdStatus kMessageIds[] = {
    {"VRZ1402E", 14}, {"VRZ1401E", 10}, {"VRZ1509E", 15}, {"VRZ1407E", 16}, {"VRZ1002E", 20}, {"VRZ1003E", 58},
    {"VRZ1004E", 59}, {"VRZ1005E", 17}, {"VRZ1006E", 17}, {"VRZ1024E", 17}, {"VRZ1025E", 17}, {"VRZ1026E", 17},
    {"VRZ1027E", 51}, {"VRZ1028E", 57}, {"VRZ1029E", 60}, {"VRZ1030E", 66}, {"VRZ1046E", 17}, {"VRZ1047E", 55},
    {"VRZ1048E", 53}, {"VRZ1049E", 54}, {"VRZ1052E", 54}, {"VRZ1050E", 56}, {"VRZ1051E", 56}, {"VRZ1007E", 61},
    {"VRZ1038E", 61}, {"VRZ1039E", 62}, {"VRZ1040E", 63}, {"VRZ1044E", 70}, {"VRZ1008E", 21}, {"VRZ1009E", 60},
    {"VRZ1010E", 51}, {"VRZ1011E", 51}, {"VRZ1012E", 64}, {"VRZ1013E", 65}, {"VRZ1053E", 65}, {"VRZ1034E", 71},
    {"VRZ1035E", 71}, {"VRZ1014E", 19}, {"VRZ1015E", 24}, {"VRZ1016E", 25}, {"VRZ1017E", 22}, {"VRZ1054E", 67},
    {"VRZ1055E", 67}, {"VRZ1101E", 51}, {"VRZ1102E", 17}, {"VRZ1103E", 60}, {"VRZ1104E", 72}, {"VRZ1105E", 21},
    {"VRZ1106E", 21}, {"VRZ1108E", 19}, {"VRZ1109E", 25}, {"VRZ1112E", 27}, {"VRZ1033E", 69}, {"VRZ1031E", 64},
    {"VRZ1203E", 73}, {"VRZ1204E", 58}, {"VRZ1205E", 74}, {"VRZ1207E", 74}, {"VRZ1206E", 75}, {"VRZ1208E", 76},
    {"VRZ1210E", 77}, {"VRZ1211E", 78}, {"VRZ1302E", 79}, {"VRZ1303E", 80}, {"VRZ1610E", 81}, {"VRZ1811E", 68},
    {"VRZ2900E", 30}, {"VRZ2902E", 28}, {"VRZ2903E", 29}, {"VRZ2904E", 31}, {"VRZ2905E", 32}, {"VRZ2906E", 33},
    {"VRZ2907E", 34}, {"VRZ2908E", 35}, {"VRZ2909E", 36}, {"VRZ2910E", 37}, {"VRZ2911E", 38}, {"VRZ2912E", 46},
    {"VRZ2914E", 39}, {"VRZ1045E", 40}, {"VRZ2915E", 40}, {"VRZ2916E", 41}, {"VRZ2917E", 42}, {"VRZ2920E", 43},
    {"VRZ2922E", 44}, {"VRZ2923E", 45}, {"VRZ2018E", 47}, {"VRZ2121E", 49}, {"VRZ2613E", 48}, {"VRZ1849E", 83},
    {"VRZ3", 50},     {"VRZ1806E", 64},
};

// No row of the table carries this value, so it cannot be confused with the status of a recognised
// id.
constexpr int kNoKnownId = 8;

} // namespace

int translateErrorCode(const char* str)
{
    // strstr needs a real string, so a null text counts as one without a known id.
    if (str == nullptr)
        return kNoKnownId;
    for (const MessageIdStatus& row : kMessageIds) {
        // A text that names VRZ1401E first and VRZ1402E later yields 14, not 10, because the
        // VRZ1402E row is tried first.
        if (std::strstr(str, row.id) != nullptr)
            return row.status;
    }
    return kNoKnownId;
}
