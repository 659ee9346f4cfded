#pragma once

// The one way in to a page's parts from outside it: a page names PageDoor<itself>
// its friend, and the test programs define what goes through the door.
template <class Page> struct PageDoor;
