/*
 * Turns the quoted values of one response clause into one C record. Each parse function passes
 * fill the table of its record kind and two thresholds; fill zeroes the record and lets readValues
 * walk the text, and putValue finds the table entry for each value's index and calls its setter.
 * Setters either copy text or convert the value, using the helpers of ResponseValues and
 * LibraryBlocks. The return value only says whether enough values were read, so a record that does
 * not count may still be partly filled. Nothing is kept between calls; all state is in the
 * caller's record.
 */
#include "RecordSteps.h"

#include <cstring>

#include "LibraryBlocks.h"
#include "ResponseText.h"
#include "ResponseValues.h"
#include "Utils.h"

using namespace responsevalues;

namespace recordsteps {

namespace {

// Device blocks of drives are decoded from at most this many characters.
constexpr std::size_t DRIVE_BLOCK_CHARS = 1024;

// Hands every value of the clause to take(index, value) and answers whether
// the record counts: more than needAtEnd values when the reading reached the
// clause end, more than needAtToken when it stopped at something that is no
// quoted value (the closing bracket). An unclosed clause gives one value.
//
// When the end is left to the step, the values are read first: quoted values
// and blanks never close a clause, so the reading stops inside it, and the
// end is found from where it stopped. Only then is an unclosed clause known,
// and its record is filled anew from the first value alone (restart).
template <class Take, class Restart>
bool readValues(const char* start, ClauseEnd end, std::size_t needAtEnd, std::size_t needAtToken, Take take,
                Restart restart)
{
    // Serves both as the index of the next value and, after the loop, as the number of values
    // read.
    std::size_t count = 0;
    Value first{nullptr, nullptr};
    const char* p = start;
    for (;;) {
        const char* close = nullptr;
        const char* v = responsetext::getData(p, &close);
        // No further quoted value starts here. Whether that means a closed or an unclosed clause
        // is decided below the loop.
        if (v == nullptr)
            break;
        const Value value{v, close};
        if (count == 0)
            first = value;
        take(count, value);
        ++count;
        // Continues behind the closing quote, so the same quote is not taken as the start of the
        // next value.
        p = close + 1;
        // A given end of nullptr means an unclosed clause, so the reading stops after the first
        // value with count 1. Such a record counts only if needAtEnd is 0, as for applications; a
        // cartridge with needAtEnd 15 is refused.
        if (end.isGiven() && (end.given() == nullptr || p >= end.given()))
            return count > needAtEnd;
    }
    // With a given end, the reading stopped before reaching it. Otherwise the end is searched from
    // behind the last value read, and finding one proves the clause closed. Both cases use
    // needAtToken: with 8, nine values count and eight do not.
    if (end.isGiven() || end.after(Utils::skipBlanks(p)) != nullptr)
        return count > needAtToken;
    // There is no first value to put back, and the record is still as fill zeroed it.
    if (count == 0)
        return false;
    // The loop may have put many values before the clause proved unclosed. Wiping the record and
    // putting only the first value gives the same result as a given end of nullptr, so callers see
    // no difference between the two ways. The saved value is a pair of pointers into the response
    // text, which the wipe does not touch.
    restart();
    take(0, first);
    return 1 > needAtEnd;
}

// Where the values of indexes first to last go: put receives the record, the
// value's position within the range and the value, so that a run of like
// fields (user attributes, a listing that reuses another's indexes) needs
// one entry.
template <class Record>
struct Put {
    using Fn = void (*)(Record*, std::size_t, Value);
    // Both bounds are inclusive; a single index has first equal to last.
    std::size_t first;
    std::size_t last;
    Fn put;
    // The constructors are not explicit, so that table rows can be written as plain braces with
    // either one index or a range.
    constexpr Put(std::size_t index, Fn fn) : first(index), last(index), put(fn) {}
    constexpr Put(std::size_t from, std::size_t to, Fn fn) : first(from), last(to), put(fn) {}
};

// Values whose index no entry holds are skipped.
template <class Record, std::size_t N>
void putValue(const Put<Record> (&puts)[N], Record* r, std::size_t i, Value v)
{
    // The first entry that holds the index wins and the search ends, so ranges in one table must
    // not overlap. The setter gets the position inside the range: with first 12, index 14 arrives
    // as position 2.
    for (const auto& p : puts) {
        if (i >= p.first && i <= p.last) {
            p.put(r, i - p.first, v);
            return;
        }
    }
}

// The array reference lets the compiler count the table's entries, so a table can grow without a
// length to keep in step.
template <class Record, std::size_t N>
bool fill(const char* start, ClauseEnd end, std::size_t needAtEnd, std::size_t needAtToken,
          const Put<Record> (&puts)[N], Record* r)
{
    // Used twice: once before the reading and once as the restart of an unclosed clause. Fields
    // whose values never arrive therefore stay zero, which means empty texts and cleared flags.
    // Records must stay plain data for this to be valid; a member with a constructor would be
    // overwritten.
    const auto zero = [r] { std::memset(static_cast<void*>(r), 0, sizeof *r); };
    zero();
    return readValues(
        start, end, needAtEnd, needAtToken, [&puts, r](std::size_t i, Value v) { putValue(puts, r, i, v); }, zero);
}

// Only declared, so naming something other than a data member in a table fails to compile.
template <class Member>
struct MemberOf;
template <class Record, class Type>
struct MemberOf<Type Record::*> {
    using RecordType = Record;
};
// Derives the record type from the member pointer, so a table row names just the field and the
// setter's signature still matches Put's.
template <auto Field>
using RecordOf = typename MemberOf<decltype(Field)>::RecordType;

// The field is used as the array itself, so its length is still part of its type here. Setters
// that pick a field through a char pointer lose that length and pass a size.
template <auto Field>
void text(RecordOf<Field>* r, std::size_t, Value v)
{
    copyText(r->*Field, v);
}

template <auto Field>
void timestamp(RecordOf<Field>* r, std::size_t, Value v)
{
    copyTimestamp(r->*Field, v);
}

// For times that may be missing: an empty value leaves the zeroed field alone instead of being
// converted.
template <auto Field>
void timestampIfAny(RecordOf<Field>* r, std::size_t, Value v)
{
    if (!v.empty())
        copyTimestamp(r->*Field, v);
}

// Convert is chosen at compile time and its result is converted implicitly to the field's type, so
// the two have to fit each other.
template <auto Field, auto Convert>
void assign(RecordOf<Field>* r, std::size_t, Value v)
{
    r->*Field = Convert(v);
}

// One setter for the five numbered fields. The position n indexes the array unchecked, so the
// table range must span no more than five indexes, and each field must be at least as long as the
// first, whose size is used for all.
template <class Record>
void userAttribute(Record* r, std::size_t n, Value v)
{
    char* const fields[] = {r->UserAttribute1, r->UserAttribute2, r->UserAttribute3, r->UserAttribute4,
                            r->UserAttribute5};
    copyText(fields[n], sizeof r->UserAttribute1, v);
}

// Gives a two-argument decoder the three-argument form Put needs; the position is dropped because
// these blocks are entered one index at a time.
template <void (*Decode)(zuldLibrary*, Value)>
void libraryBlock(zuldLibrary* l, std::size_t, Value v)
{
    Decode(l, v);
}

int isTrue(Value v)
{
    return flag(v, "true");
}

// For values that say "disabled" while the record stores enabled: comparing with "false" turns the
// sense round without a separate step.
int isFalse(Value v)
{
    return flag(v, "false");
}

int isLoaded(Value v)
{
    return flag(v, "loaded");
}

int isYes(Value v)
{
    return flag(v, "yes");
}

// The record keeps only whether there is more than one volume: 2 gives 1, while 1 and 0 give 0.
int hasSeveralVolumes(Value v)
{
    return decimalLong(v) > 1 ? 1 : 0;
}

// No word is the beginning of another ("allocatable" and "allocated" part at the eighth letter),
// so the order of the list does not matter. Keep that in mind when adding a word.
zuldCartridgeState cartridgeState(Value v)
{
    static const struct {
        const char* word;
        zuldCartridgeState state;
    } states[] = {
        {"defined", ZULD_CS_DEFINED},
        {"allocatable", ZULD_CS_ALLOCATABLE},
        {"allocated", ZULD_CS_ALLOCATED},
        {"identified", ZULD_CS_IDENTIFIED},
    };
    for (const auto& s : states) {
        if (beginsWith(v, s.word))
            return s.state;
    }
    return ZULD_CS_UNKNOWN;
}

// An unrecognised word gives ZULD_TDS_UNKNOWN, but a clause too short to hold this value never
// gets here and leaves the field at the zero set by fill.
taskDispatchState dispatchState(Value v)
{
    if (beginsWith(v, "dispatched"))
        return ZULD_TDS_DISPATCHED;
    if (beginsWith(v, "blocked"))
        return ZULD_TDS_BLOCKED;
    return ZULD_TDS_UNKNOWN;
}

// Of the two in-process words only the leading characters are compared, so
// whatever follows them still matches.
taskProcessState processState(Value v)
{
    // The compared length equals the whole word except for the in-process ones: 12 of the 14
    // letters of "mountinprocess" and 14 of the 16 of "unmountinprocess". That is still enough to
    // tell them from the pending words, which differ right after "mount". A changed word needs its
    // length changed too.
    static const struct {
        const char* word;
        std::size_t compared;
        taskProcessState state;
    } states[] = {
        {"mountpending", 12, ZULD_TPS_MOUNTPENDING},
        {"mountinprocess", 12, ZULD_TPS_MOUNTINPROCESS},
        {"mounted", 7, ZULD_TPS_MOUNTED},
        {"unmountpending", 14, ZULD_TPS_UNMOUNTPENDING},
        {"unmountinprocess", 14, ZULD_TPS_UNMOUNTINPROCESS},
    };
    for (const auto& s : states) {
        if (beginsWith(v, s.word, s.compared))
            return s.state;
    }
    return ZULD_TPS_UNKNOWN;
}

// One value sets two fields. They are only ever set here, never cleared, so the setter relies on
// the record being zeroed: "in" leaves sgexport 0, and an unknown word leaves both 0.
void slotGroupDirection(zuldSlotGroup* g, std::size_t, Value v)
{
    if (beginsWith(v, "both")) {
        g->sgimport = 1;
        g->sgexport = 1;
    } else if (beginsWith(v, "in")) {
        g->sgimport = 1;
    } else if (beginsWith(v, "out")) {
        g->sgexport = 1;
    }
}

// The array order must follow the order of the values in the clause, since the position picks the
// field. The size of slotid is used for all nine, so none of them may be shorter.
void slotText(zuldSlot* s, std::size_t n, Value v)
{
    char* const texts[] = {s->slotid,    s->slotName, s->library,     s->lm,          s->bay,
                           s->slotGroup, s->slotType, s->cartridgeId, s->cartridgePCL};
    copyText(texts[n], sizeof s->slotid, v);
}

// Keeps only the low eight bits: 385, which is 0x181, is stored as 0x81.
void slotElementFlags(zuldSlot* s, std::size_t, Value v)
{
    s->ei.a.uc = static_cast<unsigned char>(static_cast<unsigned long long>(readNumber(v.begin, v.end, 0)) & 0xffu);
}

// Works like slotText: six fields in clause order, each limited to the size of name.
void driveManagerText(zuldDriveManager* m, std::size_t n, Value v)
{
    char* const texts[] = {m->name, m->drive, m->host, m->handle, m->statesoft, m->statehard};
    copyText(texts[n], sizeof m->name, v);
}

// The time of a block that came empty marks the block invalid, and an
// invalid block is not decoded, so each time goes with its own block.
void driveStatusTime(zuldDrive* d, std::size_t, Value v)
{
    toTimeval(v, &d->statusTime, d->es.esmarker);
}

void driveSenseTime(zuldDrive* d, std::size_t, Value v)
{
    toTimeval(v, &d->senseTime, d->sd.sdmarker);
}

// Callers pass the marker as the address of the block but the size of the whole structure, so the
// marker must remain its first member. An empty value is not decoded; the block is marked invalid
// instead.
void driveBlock(Value v, char* block, std::size_t size)
{
    if (v.empty()) {
        markInvalid(block);
    } else {
        decodeBlock(v, DRIVE_BLOCK_CHARS, block, size);
    }
}

void driveStatus(zuldDrive* d, std::size_t, Value v)
{
    driveBlock(v, d->es.esmarker, sizeof d->es);
}

void driveSenseData(zuldDrive* d, std::size_t, Value v)
{
    driveBlock(v, d->sd.sdmarker, sizeof d->sd);
}

// The marker belongs to the library's sense block, so a missing time affects that block and not
// the inquiry or element data.
void librarySenseTime(zuldLibrary* l, std::size_t, Value v)
{
    toTimeval(v, &l->senseTime, l->sd.sdmarker);
}

// The second word is compared without its final letter, so "ADMINISTRATOR" matches. With any other
// word the privilege stays at the zero set by fill.
void aiPrivilege(zuldAi* a, std::size_t, Value v)
{
    if (beginsWith(v, "STANDARD"))
        a->privilege = ZULD_PRIVILEGE_STANDARD;
    if (beginsWith(v, "ADMINISTRATO"))
        a->privilege = ZULD_PRIVILEGE_ADMIN;
}

void tapeAlertFlags(zuldDCA* d, std::size_t, Value v)
{
    setTapeAlertFlags(v, d->TapeAlertFlags, sizeof d->TapeAlertFlags);
}

// Rows are found by index, so their order here is free. The volume count is not stored as a
// number; it only decides hasDup. The last row covers five consecutive indexes, which must stay
// consecutive for userAttribute to pick the right field.
const Put<zuldCartridge> CARTRIDGE[] = {
    {ZULD_CARTRIDGE_V_PCL, text<&zuldCartridge::pcl>},
    {ZULD_CARTRIDGE_V_TYPE, text<&zuldCartridge::type>},
    {ZULD_CARTRIDGE_V_LIBRARY, text<&zuldCartridge::library>},
    {ZULD_CARTRIDGE_V_GROUP, text<&zuldCartridge::group>},
    {ZULD_CARTRIDGE_V_APPLICATION, text<&zuldCartridge::application>},
    {ZULD_CARTRIDGE_V_MOUNTEDLAST, timestamp<&zuldCartridge::mountedlast>},
    {ZULD_CARTRIDGE_V_MOVEDLAST, timestamp<&zuldCartridge::movedlast>},
    {ZULD_CARTRIDGE_V_STATE, assign<&zuldCartridge::state, cartridgeState>},
    {ZULD_CARTRIDGE_V_NUMMOUNTS, assign<&zuldCartridge::nummounts, decimalUnsigned>},
    {ZULD_CARTRIDGE_V_NUMVOLUMES, assign<&zuldCartridge::hasDup, hasSeveralVolumes>},
    {ZULD_CARTRIDGE_V_EJECTPENDING, assign<&zuldCartridge::ejectPending, trueOrOne>},
    {ZULD_CARTRIDGE_V_CREATION, timestamp<&zuldCartridge::cartridgecreation>},
    {ZULD_CARTRIDGE_V_USERATTRIBUTE1, ZULD_CARTRIDGE_V_USERATTRIBUTE5, userAttribute<zuldCartridge>},
};

const Put<zuldCartridgeGroup> CARTRIDGE_GROUP[] = {
    {ZULD_CARTRIDGEGROUP_V_NAME, text<&zuldCartridgeGroup::name>},
    {ZULD_CARTRIDGEGROUP_V_PRIORITY, assign<&zuldCartridgeGroup::priority, decimalInt>},
    {ZULD_CARTRIDGEGROUP_V_SCRATCHPOOL, assign<&zuldCartridgeGroup::isScratchPool, isYes>},
};

// The direction needs its own setter because it fills two flags from one value.
const Put<zuldSlotGroup> SLOT_GROUP[] = {
    {ZULD_SLOTGROUP_V_NAME, text<&zuldSlotGroup::name>},
    {ZULD_SLOTGROUP_V_LIBNAME, text<&zuldSlotGroup::libname>},
    {ZULD_SLOTGROUP_V_DIRECTION, slotGroupDirection},
};

// The first row relies on the nine text indexes being consecutive and in the order slotText lists
// its fields. An index inserted between them would shift the later texts.
const Put<zuldSlot> SLOT[] = {
    {ZULD_SLOT_V_SLOTID, ZULD_SLOT_V_CARTRIDGEPCL, slotText},
    {ZULD_SLOT_V_ELEMENTFLAGS, slotElementFlags},
};

// The drive manager's drive listing maps its own indexes onto these.
const Put<zuldDrive> DRIVE[] = {
    {ZULD_DRIVE_V_NAME, text<&zuldDrive::name>},
    {ZULD_DRIVE_V_MANUFACTURER, text<&zuldDrive::manufacturer>},
    {ZULD_DRIVE_V_TYPE, text<&zuldDrive::type>},
    {ZULD_DRIVE_V_SERIALNUMBER, text<&zuldDrive::serialnumber>},
    {ZULD_DRIVE_V_LIBRARY, text<&zuldDrive::library>},
    {ZULD_DRIVE_V_GROUP, text<&zuldDrive::group>},
    {ZULD_DRIVE_V_PCL, text<&zuldDrive::pcl>},
    {ZULD_DRIVE_V_LOADED, assign<&zuldDrive::loaded, isLoaded>},
    {ZULD_DRIVE_V_DISABLED, assign<&zuldDrive::enabled, isFalse>},
    {ZULD_DRIVE_V_BROKEN, assign<&zuldDrive::broken, isTrue>},
    {ZULD_DRIVE_V_NUMMOUNTS, assign<&zuldDrive::nummounts, decimalUnsigned>},
    {ZULD_DRIVE_V_USERATTRIBUTE1, ZULD_DRIVE_V_USERATTRIBUTE5, userAttribute<zuldDrive>},
    {ZULD_DRIVE_V_STATUSTIME, driveStatusTime},
    {ZULD_DRIVE_V_STATUS, driveStatus},
    {ZULD_DRIVE_V_SENSETIME, driveSenseTime},
    {ZULD_DRIVE_V_SENSEDATA, driveSenseData},
};

// Puts a value of the drive manager's listing into the embedded drive through the DRIVE table, so
// both listings convert alike. The fourth value of a range has n 3 and is treated as drive index
// DriveIndex + 3. This holds only while both listings keep the same order within the range.
template <std::size_t DriveIndex>
void asDrive(zuldDMDrive* d, std::size_t n, Value v)
{
    putValue(DRIVE, &d->driveattrs, DriveIndex + n, v);
}

// The drive's values come in two ranges because the user attributes, which DRIVE holds between the
// mount count and the status time, have no place in this listing. The first three fields belong to
// the record itself.
const Put<zuldDMDrive> DM_DRIVE[] = {
    {ZULD_DMDRIVE_V_DMNAME, text<&zuldDMDrive::dmname>},
    {ZULD_DMDRIVE_V_HOST, text<&zuldDMDrive::host>},
    {ZULD_DMDRIVE_V_HANDLE, text<&zuldDMDrive::handle>},
    {ZULD_DMDRIVE_V_DRIVENAME, ZULD_DMDRIVE_V_NUMMOUNTS, asDrive<ZULD_DRIVE_V_NAME>},
    {ZULD_DMDRIVE_V_STATUSTIME, ZULD_DMDRIVE_V_SENSEDATA, asDrive<ZULD_DRIVE_V_STATUSTIME>},
};

const Put<zuldDriveManager> DRIVE_MANAGER[] = {
    {ZULD_DRIVEMANAGER_V_NAME, ZULD_DRIVEMANAGER_V_STATEHARD, driveManagerText},
};

// As with drives, the disabled value is stored inverted in enabled. The block values go to the
// decoders of LibraryBlocks, which receive the whole record and not a single field.
const Put<zuldLibrary> LIBRARY[] = {
    {ZULD_LIBRARY_V_NAME, text<&zuldLibrary::name>},
    {ZULD_LIBRARY_V_LMNAME, text<&zuldLibrary::lmname>},
    {ZULD_LIBRARY_V_ONLINE, assign<&zuldLibrary::online, isTrue>},
    {ZULD_LIBRARY_V_DISABLED, assign<&zuldLibrary::enabled, isFalse>},
    {ZULD_LIBRARY_V_BROKEN, assign<&zuldLibrary::broken, isTrue>},
    {ZULD_LIBRARY_V_NEEDSATTENTION, assign<&zuldLibrary::needsAttention, trueOrOne>},
    {ZULD_LIBRARY_V_SENSETIME, librarySenseTime},
    {ZULD_LIBRARY_V_INQUIRY, libraryBlock<libraryblocks::routeInquiry>},
    {ZULD_LIBRARY_V_ELEMENTDATA, libraryBlock<libraryblocks::decodeElementData>},
    {ZULD_LIBRARY_V_SENSEDATA, libraryBlock<libraryblocks::routeSenseData>},
    {ZULD_LIBRARY_V_CAPACITY, libraryBlock<libraryblocks::routeCapacity>},
    {ZULD_LIBRARY_V_FAILURE, libraryBlock<libraryblocks::decodeLastFailure>},
    {ZULD_LIBRARY_V_USERATTRIBUTE1, ZULD_LIBRARY_V_USERATTRIBUTE5, userAttribute<zuldLibrary>},
};

const Put<zuldVolume> VOLUME[] = {
    {ZULD_VOLUME_V_NAME, text<&zuldVolume::name>},
    {ZULD_VOLUME_V_PCL, text<&zuldVolume::pcl>},
    {ZULD_VOLUME_V_GROUP, text<&zuldVolume::group>},
    {ZULD_VOLUME_V_APPLICATION, text<&zuldVolume::application>},
    {ZULD_VOLUME_V_MOUNTEDLAST, timestamp<&zuldVolume::mountedlast>},
    {ZULD_VOLUME_V_CREATIONDATE, timestamp<&zuldVolume::creationdate>},
    {ZULD_VOLUME_V_NUMMOUNTS, assign<&zuldVolume::nummounts, decimalUnsigned>},
    {ZULD_VOLUME_V_USERATTRIBUTE1, ZULD_VOLUME_V_USERATTRIBUTE5, userAttribute<zuldVolume>},
};

// This table and the next read the same two indexes; the object is a cartridge here and a drive
// there, so the name lands in different fields.
const Put<zuldAttributeFromCartridges> CARTRIDGE_ATTRIBUTE[] = {
    {ZULD_ATTRIBUTE_V_OBJECT, text<&zuldAttributeFromCartridges::pcl>},
    {ZULD_ATTRIBUTE_V_DATA, text<&zuldAttributeFromCartridges::attrdata>},
};

const Put<zuldAttributeFromDrives> DRIVE_ATTRIBUTE[] = {
    {ZULD_ATTRIBUTE_V_OBJECT, text<&zuldAttributeFromDrives::drivename>},
    {ZULD_ATTRIBUTE_V_DATA, text<&zuldAttributeFromDrives::attrdata>},
};

// Both times use timestampIfAny, so a task that reports no dispatch time keeps a zeroed field.
const Put<zuldTask> TASK[] = {
    {ZULD_TASK_V_TASKID, text<&zuldTask::taskid>},
    {ZULD_TASK_V_PRIORITY, assign<&zuldTask::priority, decimalInt>},
    {ZULD_TASK_V_DSTATE, assign<&zuldTask::dstate, dispatchState>},
    {ZULD_TASK_V_PSTATE, assign<&zuldTask::pstate, processState>},
    {ZULD_TASK_V_DISPATCHED, timestampIfAny<&zuldTask::dispatched>},
    {ZULD_TASK_V_APPLICATION, text<&zuldTask::application>},
    {ZULD_TASK_V_LIBRARY, text<&zuldTask::library>},
    {ZULD_TASK_V_DRIVE, text<&zuldTask::drive>},
    {ZULD_TASK_V_CARTPCL, text<&zuldTask::cartpcl>},
    {ZULD_TASK_V_CREATIONTIME, timestampIfAny<&zuldTask::creationtime>},
    {ZULD_TASK_V_HANDLE, text<&zuldTask::handle>},
    {ZULD_TASK_V_CLIENTTASKID, text<&zuldTask::clienttaskid>},
};

const Put<zuldMount> MOUNT[] = {
    {ZULD_MOUNT_V_MLID, text<&zuldMount::mlid>},
    {ZULD_MOUNT_V_DRIVE, text<&zuldMount::drive>},
    {ZULD_MOUNT_V_HANDLE, text<&zuldMount::handle>},
    {ZULD_MOUNT_V_VOLUME, text<&zuldMount::volume>},
};

const Put<zuldApplication> APPLICATION[] = {
    {ZULD_APPLICATION_V_NAME, text<&zuldApplication::name>},
    {ZULD_APPLICATION_V_DISABLED, assign<&zuldApplication::disabled, isTrue>},
};

const Put<zuldAi> AI[] = {
    {ZULD_AI_V_NAME, text<&zuldAi::name>},
    {ZULD_AI_V_APP, text<&zuldAi::app>},
    {ZULD_AI_V_DISABLED, assign<&zuldAi::disabled, isTrue>},
    {ZULD_AI_V_PRIVILEGE, aiPrivilege},
    {ZULD_AI_V_PRIORITY, assign<&zuldAi::priority, decimalInt>},
};

// Cartridge and drive group access differ only in the field of the group.
template <class Access, auto GroupName>
const Put<Access> GROUP_ACCESS[] = {
    {ZULD_GA_V_ID, text<&Access::id>},
    {ZULD_GA_V_GROUP, text<GroupName>},
    {ZULD_GA_V_APP, text<&Access::app>},
    {ZULD_GA_V_PRIORITY, assign<&Access::priority, decimalInt>},
};

// Only the second user attribute is kept, so it is copied as plain text and not through
// userAttribute.
const Put<zuldPRSD5> PRSD5[] = {
    {ZULD_PRSD5_V_PCL, text<&zuldPRSD5::pcl>},
    {ZULD_PRSD5_V_MOUNTEDLAST, timestamp<&zuldPRSD5::mountedlast>},
    {ZULD_PRSD5_V_MOVEDLAST, timestamp<&zuldPRSD5::movedlast>},
    {ZULD_PRSD5_V_NUMMOUNTS, assign<&zuldPRSD5::nummounts, decimalUnsigned>},
    {ZULD_PRSD5_V_CREATION, timestamp<&zuldPRSD5::cartridgecreation>},
    {ZULD_PRSD5_V_USERATTRIBUTE2, text<&zuldPRSD5::UserAttribute2>},
};

// Data amounts and capacities go through megabytes and the counters through basedLong; a new row
// has to use the converter that fits its field's unit and type.
const Put<zuldDCA> DCA[] = {
    {ZULD_DCA_V_DRIVE, text<&zuldDCA::drive>},
    {ZULD_DCA_V_PCL, text<&zuldDCA::pcl>},
    {ZULD_DCA_V_APPLICATION, text<&zuldDCA::application>},
    {ZULD_DCA_V_AI, text<&zuldDCA::ai>},
    {ZULD_DCA_V_MOUNTED, timestamp<&zuldDCA::mounted>},
    {ZULD_DCA_V_UNMOUNTED, timestamp<&zuldDCA::unmounted>},
    {ZULD_DCA_V_FROMHOST, assign<&zuldDCA::MBTransferedFromHost, megabytes>},
    {ZULD_DCA_V_WRITTEN, assign<&zuldDCA::MBWrittenToTape, megabytes>},
    {ZULD_DCA_V_TOHOST, assign<&zuldDCA::MBTransferedToHost, megabytes>},
    {ZULD_DCA_V_READ, assign<&zuldDCA::MBReadFromTape, megabytes>},
    {ZULD_DCA_V_READCOMPRESSION, assign<&zuldDCA::ReadCompression, basedLong>},
    {ZULD_DCA_V_WRITECOMPRESSION, assign<&zuldDCA::WriteCompression, basedLong>},
    {ZULD_DCA_V_HARDREADERRORS, assign<&zuldDCA::HardReadErrorCount, basedLong>},
    {ZULD_DCA_V_SOFTREADERRORS, assign<&zuldDCA::SoftReadErrorCount, basedLong>},
    {ZULD_DCA_V_HARDWRITEERRORS, assign<&zuldDCA::HardWriteErrorCount, basedLong>},
    {ZULD_DCA_V_SOFTWRITEERRORS, assign<&zuldDCA::SoftWriteErrorCount, basedLong>},
    {ZULD_DCA_V_NONMEDIUMERRORS, assign<&zuldDCA::NonMediumErrors, basedLong>},
    {ZULD_DCA_V_LOADCYCLES, assign<&zuldDCA::LifetimeLoadCycles, basedLong>},
    {ZULD_DCA_V_CLEANINGCYCLES, assign<&zuldDCA::LifetimeCleaningCycles, basedLong>},
    {ZULD_DCA_V_CLEANINGREQUIRED, assign<&zuldDCA::CleaningRequired, basedInt>},
    {ZULD_DCA_V_NOMINALCAPACITY, assign<&zuldDCA::NominalCapacity, megabytes>},
    {ZULD_DCA_V_REMAININGCAPACITY, assign<&zuldDCA::RemainingCapacity, megabytes>},
    {ZULD_DCA_V_TAPEALERTFLAGS, tapeAlertFlags},
};

// In this and the three statistics tables that follow, the time of the last event is copied as a
// timestamp and the other values are read with basedLong.
const Put<zuldStatsMount> MOUNT_STATS[] = {
    {ZULD_STATSMOUNT_V_MAXDRIVES, assign<&zuldStatsMount::maxNumberDrivesMounted, basedLong>},
    {ZULD_STATSMOUNT_V_MINDRIVES, assign<&zuldStatsMount::minNumberDrivesMounted, basedLong>},
    {ZULD_STATSMOUNT_V_AVGDRIVES, assign<&zuldStatsMount::avgNumberDrivesMounted, basedLong>},
    {ZULD_STATSMOUNT_V_MAXPENDING, assign<&zuldStatsMount::maxPendingMountRequests, basedLong>},
    {ZULD_STATSMOUNT_V_MINPENDING, assign<&zuldStatsMount::minPendingMountRequests, basedLong>},
    {ZULD_STATSMOUNT_V_AVGPENDING, assign<&zuldStatsMount::avgPendingMountRequests, basedLong>},
    {ZULD_STATSMOUNT_V_LASTMOUNT, timestamp<&zuldStatsMount::timeOfLastMount>},
    {ZULD_STATSMOUNT_V_TOTAL, assign<&zuldStatsMount::totalNumberMountRequests, basedLong>},
    {ZULD_STATSMOUNT_V_MAXTIME, assign<&zuldStatsMount::maxMountTime, basedLong>},
    {ZULD_STATSMOUNT_V_MINTIME, assign<&zuldStatsMount::minMountTime, basedLong>},
    {ZULD_STATSMOUNT_V_AVGTIME, assign<&zuldStatsMount::avgMountTime, basedLong>},
};

const Put<zuldStatsUnmount> UNMOUNT_STATS[] = {
    {ZULD_STATSUNMOUNT_V_MAXUNMOUNTTIME, assign<&zuldStatsUnmount::maxUnmountTime, basedLong>},
    {ZULD_STATSUNMOUNT_V_MINUNMOUNTTIME, assign<&zuldStatsUnmount::minUnmountTime, basedLong>},
    {ZULD_STATSUNMOUNT_V_AVGUNMOUNTTIME, assign<&zuldStatsUnmount::avgUnmountTime, basedLong>},
    {ZULD_STATSUNMOUNT_V_MAXMOUNTED, assign<&zuldStatsUnmount::maxTimeMounted, basedLong>},
    {ZULD_STATSUNMOUNT_V_MINMOUNTED, assign<&zuldStatsUnmount::minTimeMounted, basedLong>},
    {ZULD_STATSUNMOUNT_V_AVGMOUNTED, assign<&zuldStatsUnmount::avgTimeMounted, basedLong>},
    {ZULD_STATSUNMOUNT_V_MAXPENDING, assign<&zuldStatsUnmount::maxPendingUnmounts, basedLong>},
    {ZULD_STATSUNMOUNT_V_MINPENDING, assign<&zuldStatsUnmount::minPendingUnmounts, basedLong>},
    {ZULD_STATSUNMOUNT_V_AVGPENDING, assign<&zuldStatsUnmount::avgPendingUnmounts, basedLong>},
    {ZULD_STATSUNMOUNT_V_LASTUNMOUNT, timestamp<&zuldStatsUnmount::timeOfLastUnmount>},
    {ZULD_STATSUNMOUNT_V_TOTAL, assign<&zuldStatsUnmount::totalNumberUnmounts, basedLong>},
};

const Put<zuldStatsAudit> AUDIT_STATS[] = {
    {ZULD_STATSAUDIT_V_MAXTIME, assign<&zuldStatsAudit::maxAuditTime, basedLong>},
    {ZULD_STATSAUDIT_V_MINTIME, assign<&zuldStatsAudit::minAuditTime, basedLong>},
    {ZULD_STATSAUDIT_V_AVGTIME, assign<&zuldStatsAudit::avgAuditTime, basedLong>},
    {ZULD_STATSAUDIT_V_LASTAUDIT, timestamp<&zuldStatsAudit::timeOfLastAudit>},
    {ZULD_STATSAUDIT_V_TOTAL, assign<&zuldStatsAudit::totalNumberAudits, basedLong>},
};

const Put<zuldStatsEjectK48> EJECT_STATS[] = {
    {ZULD_STATSEJECT_V_NUMBER, assign<&zuldStatsEjectK48::numberOfEjects, basedLong>},
    {ZULD_STATSEJECT_V_LASTEJECT, timestamp<&zuldStatsEjectK48::timeOfLastEject>},
};

} // namespace

// The two numbers are exceeded, not just reached: 16 values are needed when the reading gets to a
// given end, nine when it stops at a token. A clause of 12 values thus counts in the second case
// only.
bool parseCartridgeData(const char* start, ClauseEnd end, zuldCartridge* c)
{
    return fill(start, end, 15, 8, CARTRIDGE, c);
}

bool parseCartridgeGroupData(const char* start, ClauseEnd end, zuldCartridgeGroup* g)
{
    return fill(start, end, 1, 1, CARTRIDGE_GROUP, g);
}

bool parseSlotGroupData(const char* start, ClauseEnd end, zuldSlotGroup* g)
{
    return fill(start, end, 1, 1, SLOT_GROUP, g);
}

bool parseSlotData(const char* start, ClauseEnd end, zuldSlot* s)
{
    return fill(start, end, 10, 10, SLOT, s);
}

// Needs 19 values at a given end and ten at a token; the fields of values that did not come stay
// zero.
bool parseDriveData(const char* start, ClauseEnd end, zuldDrive* d)
{
    return fill(start, end, 18, 9, DRIVE, d);
}

bool parseDMDriveData(const char* start, ClauseEnd end, zuldDMDrive* d)
{
    return fill(start, end, 16, 9, DM_DRIVE, d);
}

bool parseDMData(const char* start, ClauseEnd end, zuldDriveManager* m)
{
    return fill(start, end, 4, 4, DRIVE_MANAGER, m);
}

bool parseLibraryData(const char* start, ClauseEnd end, zuldLibrary* l)
{
    return fill(start, end, 15, 9, LIBRARY, l);
}

bool parseVolumeData(const char* start, ClauseEnd end, zuldVolume* vol)
{
    return fill(start, end, 10, 5, VOLUME, vol);
}

bool parseAttributeData(const char* start, ClauseEnd end, zuldAttributeFromCartridges* a)
{
    return fill(start, end, 1, 1, CARTRIDGE_ATTRIBUTE, a);
}

bool parseAttributeDataDrive(const char* start, ClauseEnd end, zuldAttributeFromDrives* a)
{
    return fill(start, end, 1, 1, DRIVE_ATTRIBUTE, a);
}

bool parseTaskData(const char* start, ClauseEnd end, zuldTask* t)
{
    return fill(start, end, 10, 7, TASK, t);
}

// Here the token case asks for more: three values are enough at a given end, four are needed at a
// token.
bool parseMountData(const char* start, ClauseEnd end, zuldMount* m)
{
    return fill(start, end, 2, 3, MOUNT, m);
}

// One value is enough, and since 1 exceeds 0 even an unclosed clause counts. The eject statistics
// are the only other step with this rule.
bool parseApplicationData(const char* start, ClauseEnd end, zuldApplication* a)
{
    return fill(start, end, 0, 0, APPLICATION, a);
}

bool parseAiData(const char* start, ClauseEnd end, zuldAi* a)
{
    return fill(start, end, 3, 3, AI, a);
}

// The template argument names the field that takes the group, which is all that separates this
// step from parseDGAData.
bool parseCGAData(const char* start, ClauseEnd end, zuldCGA* g)
{
    return fill(start, end, 2, 2, GROUP_ACCESS<zuldCGA, &zuldCGA::cgName>, g);
}

bool parseDGAData(const char* start, ClauseEnd end, zuldDGA* g)
{
    return fill(start, end, 2, 2, GROUP_ACCESS<zuldDGA, &zuldDGA::dgName>, g);
}

bool parsePRSD5Data(const char* start, ClauseEnd end, zuldPRSD5* p)
{
    return fill(start, end, 4, 3, PRSD5, p);
}

// Needs 22 values in either case, one fewer than the table has rows.
bool parseDCAData(const char* start, ClauseEnd end, zuldDCA* d)
{
    return fill(start, end, 21, 21, DCA, d);
}

// Ten values are needed for a table of eleven rows; the unmount statistics follow the same rule.
bool parseMountStatsData(const char* start, ClauseEnd end, zuldStatsMount* s)
{
    return fill(start, end, 9, 9, MOUNT_STATS, s);
}

bool parseUnmountStatsData(const char* start, ClauseEnd end, zuldStatsUnmount* s)
{
    return fill(start, end, 9, 9, UNMOUNT_STATS, s);
}

// Four values are enough, although the table has five rows.
bool parseAuditStatsData(const char* start, ClauseEnd end, zuldStatsAudit* s)
{
    return fill(start, end, 3, 3, AUDIT_STATS, s);
}

bool parseEjectStatsData(const char* start, ClauseEnd end, zuldStatsEjectK48* s)
{
    return fill(start, end, 0, 0, EJECT_STATS, s);
}

} // namespace recordsteps
