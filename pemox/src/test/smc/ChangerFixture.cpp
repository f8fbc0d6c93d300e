/*
 * Runs the liborv changer path against a model whose whole state is a text file in a temporary
 * directory. The constructor writes that file, builds the device table that names it and opens the
 * changer; requests then go through the one descriptor. The queries parse the file again at each
 * call, so they show what the last request left behind.
 */
#include "ChangerFixture.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string writeState(const std::string& file, const std::string& state)
{
    std::ofstream out(file);
    out << state;
    return file;
}

} // namespace

// The members are initialised in the order of their declaration: the directory must exist before
// the file, and the file before the table and the open.
ChangerFixture::ChangerFixture(const std::string& state)
    : stateFile_(writeState(dir_.file("changer.state"), state)),
      io_(ServedDevices(ServedDevices::parseTable(std::string(PATH) + "=orvchanger:" + stateFile_), 1,
                        ServedDevices::DEFAULT_SG_VERSION)),
      fd_(liborv::open_smc(io_, PATH))
{
    if (fd_ < 0) {
        throw std::runtime_error("cannot open the changer model");
    }
}

int ChangerFixture::request(unsigned code, void* record, int* error)
{
    // A call that succeeds need not touch errno, so an older value would pass for its own.
    errno = 0;
    const int result = liborv::ioctl_smc(io_, fd_, code, record);
    if (error != nullptr) {
        *error = errno;
    }
    return result;
}

MediumChanger ChangerFixture::changer() const
{
    std::ifstream in(stateFile_);
    std::stringstream text;
    text << in.rdbuf();
    return MediumChanger(text.str());
}

std::string ChangerFixture::volumeAt(std::uint16_t address) const
{
    const MediumChanger now = changer();
    const MediumChanger::Element* e = now.element(address);
    return e != nullptr && e->full ? e->volume : "";
}

bool ChangerFixture::fullAt(std::uint16_t address) const
{
    const MediumChanger now = changer();
    const MediumChanger::Element* e = now.element(address);
    return e != nullptr && e->full;
}

std::string defaultChangerWith(const std::string& lines)
{
    return MediumChanger::defaultState() + lines;
}
