#pragma once
// The social-login service and the profile-picture pipeline.

class DUXFacebookService {};
