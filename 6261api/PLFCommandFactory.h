// Turns the order code of a library order block into its order object,
// chosen from one table.
#pragma once

#include "LmFrame.h"

#include <vector>

class PLFCommand;
class PLFRequest31;

class PLFCommandFactory {
public:
    using Creator = PLFCommand* (*)(const byte* buffer, unsigned int length, PLFRequest31* request);

    struct Order {
        byte code;
        Creator creator;
    };

    static const std::vector<Order>& orders();

    // A new order object owned by the caller, or null for an order code
    // without a class (also for an empty buffer). Traces nothing: an unknown
    // order shows only in its answer.
    PLFCommand* createCommand(const byte* buffer, unsigned int length, PLFRequest31* request) const;

    template <class Command>
    static PLFCommand* create(const byte* buffer, unsigned int length, PLFRequest31* request)
    {
        return new Command(buffer, length, request);
    }
};
