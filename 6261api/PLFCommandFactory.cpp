#include "PLFCommandFactory.h"

#include "PLFAudit0A.h"
#include "PLFCommand.h"
#include "PLFDemount02.h"
#include "PLFMount01.h"
#include "PLFReadSubsystemData18.h"
#include "PLFSetDeviceCategory0C.h"
#include "PLFSetVolumeCategory03.h"

// An order class joins with its header here and one line in the table.
// No order of this library has a code of 25 or above.
const std::vector<PLFCommandFactory::Order>& PLFCommandFactory::orders()
{
    static const std::vector<Order> table = {
        {LmFrame::OrderBlock::MOUNT, create<PLFMount01>},
        {LmFrame::OrderBlock::DEMOUNT, create<PLFDemount02>},
        {LmFrame::OrderBlock::SET_VOLUME_CATEGORY, create<PLFSetVolumeCategory03>},
        {LmFrame::OrderBlock::AUDIT, create<PLFAudit0A>},
        {LmFrame::OrderBlock::SET_DEVICE_CATEGORY, create<PLFSetDeviceCategory0C>},
        {LmFrame::OrderBlock::READ_SUBSYSTEM_DATA, create<PLFReadSubsystemData18>},
    };
    return table;
}

PLFCommand* PLFCommandFactory::createCommand(const byte* buffer, unsigned int length, PLFRequest31* request) const
{
    if (buffer == nullptr || length == 0) {
        return nullptr;
    }
    const byte code = buffer[PLFCommand::ORDER];
    for (const Order& o : orders()) {
        if (o.code == code) {
            return o.creator(buffer, length, request);
        }
    }
    return nullptr;
}
