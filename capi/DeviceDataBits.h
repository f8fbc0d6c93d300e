/* Reading the few-bit fields of the device data layouts. The layouts hold
 * such fields as whole bytes because the order in which a compiler allocates
 * bit fields is its own; the accessors pick the bits by the positions the
 * device formats give, bit 7 being the most significant. */
#ifndef DEVICEDATABITS_H
#define DEVICEDATABITS_H

#ifdef __cplusplus
namespace devicedata {

constexpr unsigned bitsOf(unsigned char byte, unsigned high, unsigned low)
{
    return (static_cast<unsigned>(byte) >> low) & ((1u << (high - low + 1u)) - 1u);
}

} // namespace devicedata
#endif

#endif
