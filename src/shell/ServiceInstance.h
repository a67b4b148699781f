#pragma once

// Defines instance()/setInstance() and the destructor of a process-wide
// service interface `Name` whose stand-in class is `StandInName`: the
// installed service, or the stand-in while none is installed. A destroyed
// service uninstalls itself.
#define VZ_SERVICE_INSTANCE_IMPL(Name)                                                                                 \
    namespace {                                                                                                        \
    Name* installed##Name = nullptr;                                                                                   \
    }                                                                                                                  \
    Name::~Name()                                                                                                      \
    {                                                                                                                  \
        if (installed##Name == this)                                                                                   \
            installed##Name = nullptr;                                                                                 \
    }                                                                                                                  \
    Name& Name::instance()                                                                                             \
    {                                                                                                                  \
        if (installed##Name)                                                                                           \
            return *installed##Name;                                                                                   \
        static StandIn##Name standIn;                                                                                  \
        return standIn;                                                                                                \
    }                                                                                                                  \
    Name* Name::setInstance(Name* service)                                                                             \
    {                                                                                                                  \
        Name* previous = installed##Name;                                                                              \
        installed##Name = service;                                                                                     \
        return previous;                                                                                               \
    }
