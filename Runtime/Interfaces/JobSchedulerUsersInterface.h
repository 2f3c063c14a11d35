#pragma once

// Owner: the subsystems that run job groups on the process's job scheduler
// (particles, animators, cloth), through the one implementation their
// start-up installs. Null: no such user, nobody to tell. Main thread only.

class JobScheduler;

class JobSchedulerUsersInterface
{
public:
    virtual ~JobSchedulerUsersInterface() = default;
    // Told of the scheduler right after it is made, and with null before it
    // is deleted, so that its users can keep it.
    virtual void SchedulerChanged(JobScheduler* /*scheduler*/) {}
};

JobSchedulerUsersInterface& GetJobSchedulerUsersInterface();
void SetJobSchedulerUsersInterface(JobSchedulerUsersInterface* owner);
