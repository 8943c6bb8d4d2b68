/*
 * Owning pointers for two kinds of libical object, which free them with the library's own
 * functions when the owner goes away.
 */
#pragma once

#include <memory>

#include <libical/ical.h>

struct IcalComponentDeleter
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};

using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentDeleter>;

struct IcalRecurIteratorDeleter
{
    void operator()(icalrecur_iterator *iterator) const { icalrecur_iterator_free(iterator); }
};

using IcalRecurIteratorPtr = std::unique_ptr<icalrecur_iterator, IcalRecurIteratorDeleter>;
