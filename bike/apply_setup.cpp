// The setup's values onto a bike, in a fixed order: the stability values and riding aids first,
// then the drivetrain, the suspension and the rider.
#include "bike/apply_setup.h"
#include "bike/bike.h"

// Every setter clamps its own value, so an out-of-range setup is cut to the bike's range rather
// than rejected; v is read field by field and must not be null.
void bike_apply_setup(bike *b, const setup_values *v)
{
    bike_set_leveling(b, v->leveling);
    bike_set_roll_damping(b, v->roll_damping);
    bike_set_roll_limit_angle(b, v->roll_limit_angle_rad);
    bike_set_roll_limit_factor(b, v->roll_limit_factor);
    bike_set_steering_damping(b, v->steering_damping);
    bike_set_steering_strength(b, v->steering_strength);
    bike_set_max_steering_force(b, v->max_steering_force);
    bike_set_arcade(b, v->arcade);
    bike_set_front_brake_aid(b, v->front_brake_aid);
    bike_set_rear_brake_aid(b, v->rear_brake_aid);
    bike_set_stop_wheelies(b, v->stop_wheelies);
    bike_set_auto_shift(b, v->auto_shift);
    bike_set_auto_dab(b, v->auto_dab);
    bike_set_auto_align(b, v->auto_align);
    bike_set_direct_steering(b, v->direct_steering);
    bike_set_slow_damping_speed(b, v->slow_damping_speed);
    bike_set_slow_damping_factor(b, v->slow_damping_factor);
    bike_set_land_damping_falloff(b, v->land_damping_falloff);
    bike_set_land_damping_factor(b, v->land_damping_factor);
    bike_set_full_lock_speed(b, v->full_lock_speed);
    bike_set_restricted_lock_speed(b, v->restricted_lock_speed);
    // The restricted lock angle is passed in radians.
    bike_set_restricted_lock(b, v->restricted_lock_rad);
    bike_set_auto_clutch_rpms(b, v->auto_clutch_rpms);
    bike_set_brake_torque(b, v->brake_torque);
    bike_set_rear_brake_torque(b, v->rear_brake_torque);
    bike_set_max_dab_speed(b, v->max_dab_speed_fps);
    bike_set_sprockets(b, v->front_sprocket, v->rear_sprocket);
    // The fork's seven values, oil level included, go through the spring setup.
    bike_set_spring_setup(b, v->fork_compression, v->fork_slow_compression, v->fork_rebound, v->fork_slow_rebound,
                          v->fork_spring_rate, v->fork_preload, v->fork_oil_level);
    // The shock's six values go through the damping setup, which bike.h gives as the same as
    // bike_set_shock_setup.
    bike_set_damping_setup(b, v->shock_compression, v->shock_slow_compression, v->shock_rebound,
                           v->shock_slow_rebound, v->shock_spring_rate, v->shock_preload);
    // The rider's springs and dampers each take the vertical value first, then the forward one.
    bike_set_rider_springs(b, v->rider_vertical_spring, v->rider_forward_spring);
    bike_set_rider_dampers(b, v->rider_vertical_damping, v->rider_forward_damping);
    bike_set_mass_distribution(b, v->mass_distribution);
}
