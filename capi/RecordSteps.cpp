#include "RecordSteps.h"

#include <cstring>

#include "LibraryBlocks.h"
#include "ResponseText.h"
#include "ResponseValues.h"

using namespace responsevalues;

namespace recordsteps {

namespace {

// Device blocks of drives are decoded from at most this many characters.
constexpr std::size_t DRIVE_BLOCK_CHARS = 1024;

// Hands every value of the clause to take(index, value) and answers whether
// the record counts: more than needAtEnd values when the reading reached the
// clause end, more than needAtToken when it stopped at something that is no
// quoted value (the closing bracket). An unclosed clause gives one value.
template <class Take>
bool readValues(const char* start, const char* end, std::size_t needAtEnd, std::size_t needAtToken, Take take)
{
    std::size_t count = 0;
    const char* p = start;
    for (;;) {
        const char* close = nullptr;
        const char* v = responsetext::getData(p, &close);
        if (v == nullptr)
            return count > needAtToken;
        take(count, Value{v, close});
        ++count;
        p = close + 1;
        if (end == nullptr || p >= end)
            return count > needAtEnd;
    }
}

template <class Record>
void zero(Record* r)
{
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

template <class Record>
void copyUserAttribute(Record* r, std::size_t n, Value v)
{
    char* const fields[] = {r->UserAttribute1, r->UserAttribute2, r->UserAttribute3, r->UserAttribute4,
                            r->UserAttribute5};
    copyText(fields[n], sizeof r->UserAttribute1, v);
}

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

void copyTimestampIfAny(char (&field)[25], Value v)
{
    if (!v.empty())
        copyTimestamp(field, v);
}

void driveBlock(Value v, char* block, std::size_t size)
{
    if (v.empty()) {
        markInvalid(block);
    } else {
        decodeBlock(v, DRIVE_BLOCK_CHARS, block, size);
    }
}

// The drive values by their index in a drive listing; the drive manager's
// drive listing maps its own indexes onto these.
void driveValue(zuldDrive* d, std::size_t i, Value v)
{
    switch (i) {
    case ZULD_DRIVE_V_NAME:
        copyText(d->name, v);
        break;
    case ZULD_DRIVE_V_MANUFACTURER:
        copyText(d->manufacturer, v);
        break;
    case ZULD_DRIVE_V_TYPE:
        copyText(d->type, v);
        break;
    case ZULD_DRIVE_V_SERIALNUMBER:
        copyText(d->serialnumber, v);
        break;
    case ZULD_DRIVE_V_LIBRARY:
        copyText(d->library, v);
        break;
    case ZULD_DRIVE_V_GROUP:
        copyText(d->group, v);
        break;
    case ZULD_DRIVE_V_PCL:
        copyText(d->pcl, v);
        break;
    case ZULD_DRIVE_V_LOADED:
        d->loaded = flag(v, "loaded");
        break;
    case ZULD_DRIVE_V_DISABLED:
        d->enabled = flag(v, "false");
        break;
    case ZULD_DRIVE_V_BROKEN:
        d->broken = flag(v, "true");
        break;
    case ZULD_DRIVE_V_NUMMOUNTS:
        d->nummounts = decimalUnsigned(v);
        break;
    case ZULD_DRIVE_V_STATUSTIME:
        toTimeval(v, &d->statusTime, d->es.esmarker);
        break;
    case ZULD_DRIVE_V_STATUS:
        driveBlock(v, d->es.esmarker, sizeof d->es);
        break;
    case ZULD_DRIVE_V_SENSETIME:
        toTimeval(v, &d->senseTime, d->sd.sdmarker);
        break;
    case ZULD_DRIVE_V_SENSEDATA:
        driveBlock(v, d->sd.sdmarker, sizeof d->sd);
        break;
    default:
        if (i >= ZULD_DRIVE_V_USERATTRIBUTE1 && i <= ZULD_DRIVE_V_USERATTRIBUTE5) {
            copyUserAttribute(d, i - ZULD_DRIVE_V_USERATTRIBUTE1, v);
        }
        break;
    }
}

} // namespace

bool parseCartridgeData(const char* start, const char* end, zuldCartridge* c)
{
    zero(c);
    return readValues(start, end, 15, 8, [c](std::size_t i, Value v) {
        switch (i) {
        case ZULD_CARTRIDGE_V_PCL:
            copyText(c->pcl, v);
            break;
        case ZULD_CARTRIDGE_V_TYPE:
            copyText(c->type, v);
            break;
        case ZULD_CARTRIDGE_V_LIBRARY:
            copyText(c->library, v);
            break;
        case ZULD_CARTRIDGE_V_GROUP:
            copyText(c->group, v);
            break;
        case ZULD_CARTRIDGE_V_APPLICATION:
            copyText(c->application, v);
            break;
        case ZULD_CARTRIDGE_V_MOUNTEDLAST:
            copyTimestamp(c->mountedlast, v);
            break;
        case ZULD_CARTRIDGE_V_MOVEDLAST:
            copyTimestamp(c->movedlast, v);
            break;
        case ZULD_CARTRIDGE_V_STATE:
            c->state = cartridgeState(v);
            break;
        case ZULD_CARTRIDGE_V_NUMMOUNTS:
            c->nummounts = decimalUnsigned(v);
            break;
        case ZULD_CARTRIDGE_V_NUMVOLUMES:
            c->hasDup = decimalLong(v) > 1 ? 1 : 0;
            break;
        case ZULD_CARTRIDGE_V_EJECTPENDING:
            c->ejectPending = trueOrOne(v);
            break;
        case ZULD_CARTRIDGE_V_CREATION:
            copyTimestamp(c->cartridgecreation, v);
            break;
        default:
            if (i >= ZULD_CARTRIDGE_V_USERATTRIBUTE1 && i <= ZULD_CARTRIDGE_V_USERATTRIBUTE5) {
                copyUserAttribute(c, i - ZULD_CARTRIDGE_V_USERATTRIBUTE1, v);
            }
            break;
        }
    });
}

bool parseCartridgeGroupData(const char* start, const char* end, zuldCartridgeGroup* g)
{
    zero(g);
    return readValues(start, end, 1, 1, [g](std::size_t i, Value v) {
        switch (i) {
        case ZULD_CARTRIDGEGROUP_V_NAME:
            copyText(g->name, v);
            break;
        case ZULD_CARTRIDGEGROUP_V_PRIORITY:
            g->priority = decimalInt(v);
            break;
        case ZULD_CARTRIDGEGROUP_V_SCRATCHPOOL:
            g->isScratchPool = flag(v, "yes");
            break;
        default:
            break;
        }
    });
}

bool parseSlotGroupData(const char* start, const char* end, zuldSlotGroup* g)
{
    zero(g);
    return readValues(start, end, 1, 1, [g](std::size_t i, Value v) {
        switch (i) {
        case ZULD_SLOTGROUP_V_NAME:
            copyText(g->name, v);
            break;
        case ZULD_SLOTGROUP_V_LIBNAME:
            copyText(g->libname, v);
            break;
        case ZULD_SLOTGROUP_V_DIRECTION:
            if (beginsWith(v, "both")) {
                g->sgimport = 1;
                g->sgexport = 1;
            } else if (beginsWith(v, "in")) {
                g->sgimport = 1;
            } else if (beginsWith(v, "out")) {
                g->sgexport = 1;
            }
            break;
        default:
            break;
        }
    });
}

bool parseSlotData(const char* start, const char* end, zuldSlot* s)
{
    zero(s);
    return readValues(start, end, 10, 10, [s](std::size_t i, Value v) {
        char* const texts[] = {s->slotid,    s->slotName, s->library,     s->lm,          s->bay,
                               s->slotGroup, s->slotType, s->cartridgeId, s->cartridgePCL};
        if (i <= ZULD_SLOT_V_CARTRIDGEPCL) {
            copyText(texts[i], sizeof s->slotid, v);
        } else if (i == ZULD_SLOT_V_ELEMENTFLAGS) {
            s->ei.a.uc =
                static_cast<unsigned char>(static_cast<unsigned long long>(readNumber(v.begin, v.end, 0)) & 0xffu);
        }
    });
}

bool parseDriveData(const char* start, const char* end, zuldDrive* d)
{
    zero(d);
    return readValues(start, end, 18, 9, [d](std::size_t i, Value v) { driveValue(d, i, v); });
}

bool parseDMDriveData(const char* start, const char* end, zuldDMDrive* d)
{
    zero(d);
    return readValues(start, end, 16, 9, [d](std::size_t i, Value v) {
        switch (i) {
        case ZULD_DMDRIVE_V_DMNAME:
            copyText(d->dmname, v);
            break;
        case ZULD_DMDRIVE_V_HOST:
            copyText(d->host, v);
            break;
        case ZULD_DMDRIVE_V_HANDLE:
            copyText(d->handle, v);
            break;
        case ZULD_DMDRIVE_V_STATUSTIME:
            driveValue(&d->driveattrs, ZULD_DRIVE_V_STATUSTIME, v);
            break;
        case ZULD_DMDRIVE_V_STATUS:
            driveValue(&d->driveattrs, ZULD_DRIVE_V_STATUS, v);
            break;
        case ZULD_DMDRIVE_V_SENSETIME:
            driveValue(&d->driveattrs, ZULD_DRIVE_V_SENSETIME, v);
            break;
        case ZULD_DMDRIVE_V_SENSEDATA:
            driveValue(&d->driveattrs, ZULD_DRIVE_V_SENSEDATA, v);
            break;
        default:
            if (i >= ZULD_DMDRIVE_V_DRIVENAME && i <= ZULD_DMDRIVE_V_NUMMOUNTS) {
                driveValue(&d->driveattrs, i - ZULD_DMDRIVE_V_DRIVENAME + ZULD_DRIVE_V_NAME, v);
            }
            break;
        }
    });
}

bool parseDMData(const char* start, const char* end, zuldDriveManager* m)
{
    zero(m);
    return readValues(start, end, 4, 4, [m](std::size_t i, Value v) {
        char* const texts[] = {m->name, m->drive, m->host, m->handle, m->statesoft, m->statehard};
        if (i <= ZULD_DRIVEMANAGER_V_STATEHARD)
            copyText(texts[i], sizeof m->name, v);
    });
}

bool parseLibraryData(const char* start, const char* end, zuldLibrary* l)
{
    zero(l);
    return readValues(start, end, 15, 9, [l](std::size_t i, Value v) {
        switch (i) {
        case ZULD_LIBRARY_V_NAME:
            copyText(l->name, v);
            break;
        case ZULD_LIBRARY_V_LMNAME:
            copyText(l->lmname, v);
            break;
        case ZULD_LIBRARY_V_ONLINE:
            l->online = flag(v, "true");
            break;
        case ZULD_LIBRARY_V_DISABLED:
            l->enabled = flag(v, "false");
            break;
        case ZULD_LIBRARY_V_BROKEN:
            l->broken = flag(v, "true");
            break;
        case ZULD_LIBRARY_V_NEEDSATTENTION:
            l->needsAttention = trueOrOne(v);
            break;
        case ZULD_LIBRARY_V_SENSETIME:
            toTimeval(v, &l->senseTime, l->sd.sdmarker);
            break;
        case ZULD_LIBRARY_V_INQUIRY:
            libraryblocks::routeInquiry(l, v);
            break;
        case ZULD_LIBRARY_V_ELEMENTDATA:
            libraryblocks::decodeElementData(l, v);
            break;
        case ZULD_LIBRARY_V_SENSEDATA:
            libraryblocks::routeSenseData(l, v);
            break;
        case ZULD_LIBRARY_V_CAPACITY:
            libraryblocks::routeCapacity(l, v);
            break;
        case ZULD_LIBRARY_V_FAILURE:
            libraryblocks::decodeLastFailure(l, v);
            break;
        default:
            if (i >= ZULD_LIBRARY_V_USERATTRIBUTE1 && i <= ZULD_LIBRARY_V_USERATTRIBUTE5) {
                copyUserAttribute(l, i - ZULD_LIBRARY_V_USERATTRIBUTE1, v);
            }
            break;
        }
    });
}

bool parseVolumeData(const char* start, const char* end, zuldVolume* vol)
{
    zero(vol);
    return readValues(start, end, 10, 5, [vol](std::size_t i, Value v) {
        switch (i) {
        case ZULD_VOLUME_V_NAME:
            copyText(vol->name, v);
            break;
        case ZULD_VOLUME_V_PCL:
            copyText(vol->pcl, v);
            break;
        case ZULD_VOLUME_V_GROUP:
            copyText(vol->group, v);
            break;
        case ZULD_VOLUME_V_APPLICATION:
            copyText(vol->application, v);
            break;
        case ZULD_VOLUME_V_MOUNTEDLAST:
            copyTimestamp(vol->mountedlast, v);
            break;
        case ZULD_VOLUME_V_CREATIONDATE:
            copyTimestamp(vol->creationdate, v);
            break;
        case ZULD_VOLUME_V_NUMMOUNTS:
            vol->nummounts = decimalUnsigned(v);
            break;
        default:
            if (i >= ZULD_VOLUME_V_USERATTRIBUTE1 && i <= ZULD_VOLUME_V_USERATTRIBUTE5) {
                copyUserAttribute(vol, i - ZULD_VOLUME_V_USERATTRIBUTE1, v);
            }
            break;
        }
    });
}

bool parseAttributeData(const char* start, const char* end, zuldAttributeFromCartridges* a)
{
    zero(a);
    return readValues(start, end, 1, 1, [a](std::size_t i, Value v) {
        if (i == ZULD_ATTRIBUTE_V_OBJECT)
            copyText(a->pcl, v);
        if (i == ZULD_ATTRIBUTE_V_DATA)
            copyText(a->attrdata, v);
    });
}

bool parseAttributeDataDrive(const char* start, const char* end, zuldAttributeFromDrives* a)
{
    zero(a);
    return readValues(start, end, 1, 1, [a](std::size_t i, Value v) {
        if (i == ZULD_ATTRIBUTE_V_OBJECT)
            copyText(a->drivename, v);
        if (i == ZULD_ATTRIBUTE_V_DATA)
            copyText(a->attrdata, v);
    });
}

bool parseTaskData(const char* start, const char* end, zuldTask* t)
{
    zero(t);
    return readValues(start, end, 10, 7, [t](std::size_t i, Value v) {
        switch (i) {
        case ZULD_TASK_V_TASKID:
            copyText(t->taskid, v);
            break;
        case ZULD_TASK_V_PRIORITY:
            t->priority = decimalInt(v);
            break;
        case ZULD_TASK_V_DSTATE:
            t->dstate = dispatchState(v);
            break;
        case ZULD_TASK_V_PSTATE:
            t->pstate = processState(v);
            break;
        case ZULD_TASK_V_DISPATCHED:
            copyTimestampIfAny(t->dispatched, v);
            break;
        case ZULD_TASK_V_APPLICATION:
            copyText(t->application, v);
            break;
        case ZULD_TASK_V_LIBRARY:
            copyText(t->library, v);
            break;
        case ZULD_TASK_V_DRIVE:
            copyText(t->drive, v);
            break;
        case ZULD_TASK_V_CARTPCL:
            copyText(t->cartpcl, v);
            break;
        case ZULD_TASK_V_CREATIONTIME:
            copyTimestampIfAny(t->creationtime, v);
            break;
        case ZULD_TASK_V_HANDLE:
            copyText(t->handle, v);
            break;
        case ZULD_TASK_V_CLIENTTASKID:
            copyText(t->clienttaskid, v);
            break;
        default:
            break;
        }
    });
}

bool parseMountData(const char* start, const char* end, zuldMount* m)
{
    zero(m);
    return readValues(start, end, 2, 3, [m](std::size_t i, Value v) {
        switch (i) {
        case ZULD_MOUNT_V_MLID:
            copyText(m->mlid, v);
            break;
        case ZULD_MOUNT_V_DRIVE:
            copyText(m->drive, v);
            break;
        case ZULD_MOUNT_V_HANDLE:
            copyText(m->handle, v);
            break;
        case ZULD_MOUNT_V_VOLUME:
            copyText(m->volume, v);
            break;
        default:
            break;
        }
    });
}

bool parseApplicationData(const char* start, const char* end, zuldApplication* a)
{
    zero(a);
    return readValues(start, end, 0, 0, [a](std::size_t i, Value v) {
        if (i == ZULD_APPLICATION_V_NAME)
            copyText(a->name, v);
        if (i == ZULD_APPLICATION_V_DISABLED)
            a->disabled = flag(v, "true");
    });
}

bool parseAiData(const char* start, const char* end, zuldAi* a)
{
    zero(a);
    return readValues(start, end, 3, 3, [a](std::size_t i, Value v) {
        switch (i) {
        case ZULD_AI_V_NAME:
            copyText(a->name, v);
            break;
        case ZULD_AI_V_APP:
            copyText(a->app, v);
            break;
        case ZULD_AI_V_DISABLED:
            a->disabled = flag(v, "true");
            break;
        case ZULD_AI_V_PRIVILEGE:
            if (beginsWith(v, "STANDARD"))
                a->privilege = ZULD_PRIVILEGE_STANDARD;
            if (beginsWith(v, "ADMINISTRATO"))
                a->privilege = ZULD_PRIVILEGE_ADMIN;
            break;
        case ZULD_AI_V_PRIORITY:
            a->priority = decimalInt(v);
            break;
        default:
            break;
        }
    });
}

bool parseCGAData(const char* start, const char* end, zuldCGA* g)
{
    zero(g);
    return readValues(start, end, 2, 2, [g](std::size_t i, Value v) {
        switch (i) {
        case ZULD_GA_V_ID:
            copyText(g->id, v);
            break;
        case ZULD_GA_V_GROUP:
            copyText(g->cgName, v);
            break;
        case ZULD_GA_V_APP:
            copyText(g->app, v);
            break;
        case ZULD_GA_V_PRIORITY:
            g->priority = decimalInt(v);
            break;
        default:
            break;
        }
    });
}

bool parseDGAData(const char* start, const char* end, zuldDGA* g)
{
    zero(g);
    return readValues(start, end, 2, 2, [g](std::size_t i, Value v) {
        switch (i) {
        case ZULD_GA_V_ID:
            copyText(g->id, v);
            break;
        case ZULD_GA_V_GROUP:
            copyText(g->dgName, v);
            break;
        case ZULD_GA_V_APP:
            copyText(g->app, v);
            break;
        case ZULD_GA_V_PRIORITY:
            g->priority = decimalInt(v);
            break;
        default:
            break;
        }
    });
}

bool parsePRSD5Data(const char* start, const char* end, zuldPRSD5* p)
{
    zero(p);
    return readValues(start, end, 4, 3, [p](std::size_t i, Value v) {
        switch (i) {
        case ZULD_PRSD5_V_PCL:
            copyText(p->pcl, v);
            break;
        case ZULD_PRSD5_V_MOUNTEDLAST:
            copyTimestamp(p->mountedlast, v);
            break;
        case ZULD_PRSD5_V_MOVEDLAST:
            copyTimestamp(p->movedlast, v);
            break;
        case ZULD_PRSD5_V_NUMMOUNTS:
            p->nummounts = decimalUnsigned(v);
            break;
        case ZULD_PRSD5_V_CREATION:
            copyTimestamp(p->cartridgecreation, v);
            break;
        case ZULD_PRSD5_V_USERATTRIBUTE2:
            copyText(p->UserAttribute2, v);
            break;
        default:
            break;
        }
    });
}

bool parseDCAData(const char* start, const char* end, zuldDCA* d)
{
    zero(d);
    return readValues(start, end, 21, 21, [d](std::size_t i, Value v) {
        switch (i) {
        case ZULD_DCA_V_DRIVE:
            copyText(d->drive, v);
            break;
        case ZULD_DCA_V_PCL:
            copyText(d->pcl, v);
            break;
        case ZULD_DCA_V_APPLICATION:
            copyText(d->application, v);
            break;
        case ZULD_DCA_V_AI:
            copyText(d->ai, v);
            break;
        case ZULD_DCA_V_MOUNTED:
            copyTimestamp(d->mounted, v);
            break;
        case ZULD_DCA_V_UNMOUNTED:
            copyTimestamp(d->unmounted, v);
            break;
        case ZULD_DCA_V_FROMHOST:
            d->MBTransferedFromHost = megabytes(v);
            break;
        case ZULD_DCA_V_WRITTEN:
            d->MBWrittenToTape = megabytes(v);
            break;
        case ZULD_DCA_V_TOHOST:
            d->MBTransferedToHost = megabytes(v);
            break;
        case ZULD_DCA_V_READ:
            d->MBReadFromTape = megabytes(v);
            break;
        case ZULD_DCA_V_READCOMPRESSION:
            d->ReadCompression = basedLong(v);
            break;
        case ZULD_DCA_V_WRITECOMPRESSION:
            d->WriteCompression = basedLong(v);
            break;
        case ZULD_DCA_V_HARDREADERRORS:
            d->HardReadErrorCount = basedLong(v);
            break;
        case ZULD_DCA_V_SOFTREADERRORS:
            d->SoftReadErrorCount = basedLong(v);
            break;
        case ZULD_DCA_V_HARDWRITEERRORS:
            d->HardWriteErrorCount = basedLong(v);
            break;
        case ZULD_DCA_V_SOFTWRITEERRORS:
            d->SoftWriteErrorCount = basedLong(v);
            break;
        case ZULD_DCA_V_NONMEDIUMERRORS:
            d->NonMediumErrors = basedLong(v);
            break;
        case ZULD_DCA_V_LOADCYCLES:
            d->LifetimeLoadCycles = basedLong(v);
            break;
        case ZULD_DCA_V_CLEANINGCYCLES:
            d->LifetimeCleaningCycles = basedLong(v);
            break;
        case ZULD_DCA_V_CLEANINGREQUIRED:
            d->CleaningRequired = basedInt(v);
            break;
        case ZULD_DCA_V_NOMINALCAPACITY:
            d->NominalCapacity = megabytes(v);
            break;
        case ZULD_DCA_V_REMAININGCAPACITY:
            d->RemainingCapacity = megabytes(v);
            break;
        case ZULD_DCA_V_TAPEALERTFLAGS:
            setTapeAlertFlags(v, d->TapeAlertFlags, sizeof d->TapeAlertFlags);
            break;
        default:
            break;
        }
    });
}

bool parseMountStatsData(const char* start, const char* end, zuldStatsMount* s)
{
    zero(s);
    return readValues(start, end, 9, 9, [s](std::size_t i, Value v) {
        switch (i) {
        case ZULD_STATSMOUNT_V_MAXDRIVES:
            s->maxNumberDrivesMounted = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_MINDRIVES:
            s->minNumberDrivesMounted = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_AVGDRIVES:
            s->avgNumberDrivesMounted = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_MAXPENDING:
            s->maxPendingMountRequests = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_MINPENDING:
            s->minPendingMountRequests = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_AVGPENDING:
            s->avgPendingMountRequests = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_LASTMOUNT:
            copyTimestamp(s->timeOfLastMount, v);
            break;
        case ZULD_STATSMOUNT_V_TOTAL:
            s->totalNumberMountRequests = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_MAXTIME:
            s->maxMountTime = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_MINTIME:
            s->minMountTime = basedLong(v);
            break;
        case ZULD_STATSMOUNT_V_AVGTIME:
            s->avgMountTime = basedLong(v);
            break;
        default:
            break;
        }
    });
}

bool parseUnmountStatsData(const char* start, const char* end, zuldStatsUnmount* s)
{
    zero(s);
    return readValues(start, end, 9, 9, [s](std::size_t i, Value v) {
        switch (i) {
        case ZULD_STATSUNMOUNT_V_MAXUNMOUNTTIME:
            s->maxUnmountTime = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_MINUNMOUNTTIME:
            s->minUnmountTime = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_AVGUNMOUNTTIME:
            s->avgUnmountTime = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_MAXMOUNTED:
            s->maxTimeMounted = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_MINMOUNTED:
            s->minTimeMounted = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_AVGMOUNTED:
            s->avgTimeMounted = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_MAXPENDING:
            s->maxPendingUnmounts = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_MINPENDING:
            s->minPendingUnmounts = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_AVGPENDING:
            s->avgPendingUnmounts = basedLong(v);
            break;
        case ZULD_STATSUNMOUNT_V_LASTUNMOUNT:
            copyTimestamp(s->timeOfLastUnmount, v);
            break;
        case ZULD_STATSUNMOUNT_V_TOTAL:
            s->totalNumberUnmounts = basedLong(v);
            break;
        default:
            break;
        }
    });
}

bool parseAuditStatsData(const char* start, const char* end, zuldStatsAudit* s)
{
    zero(s);
    return readValues(start, end, 3, 3, [s](std::size_t i, Value v) {
        switch (i) {
        case ZULD_STATSAUDIT_V_MAXTIME:
            s->maxAuditTime = basedLong(v);
            break;
        case ZULD_STATSAUDIT_V_MINTIME:
            s->minAuditTime = basedLong(v);
            break;
        case ZULD_STATSAUDIT_V_AVGTIME:
            s->avgAuditTime = basedLong(v);
            break;
        case ZULD_STATSAUDIT_V_LASTAUDIT:
            copyTimestamp(s->timeOfLastAudit, v);
            break;
        case ZULD_STATSAUDIT_V_TOTAL:
            s->totalNumberAudits = basedLong(v);
            break;
        default:
            break;
        }
    });
}

bool parseEjectStatsData(const char* start, const char* end, zuldStatsEjectK48* s)
{
    zero(s);
    return readValues(start, end, 0, 0, [s](std::size_t i, Value v) {
        if (i == ZULD_STATSEJECT_V_NUMBER)
            s->numberOfEjects = basedLong(v);
        if (i == ZULD_STATSEJECT_V_LASTEJECT)
            copyTimestamp(s->timeOfLastEject, v);
    });
}

} // namespace recordsteps
