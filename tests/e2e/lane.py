"""The lane an end-to-end group runs in. scripts/test runs the groups two at a time, each in a lane
of its own: a display, a Wine prefix (its own Wine server, named objects and drive letters) and a
PostgreSQL server, so that neither sees the other's windows, programs or tables. ctest hands a
group its lane in CTEST_RESOURCE_GROUP_0_LANES ("id:2,slots:1"); the lane's settings are in
build/lanes/<id>.json, written by scripts/test. Imported first by the harness, which then finds
everything through the environment as before. Without a lane the environment is used as it is."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _enter():
    given = os.environ.get("CTEST_RESOURCE_GROUP_0_LANES")
    if not given:
        return
    lane = dict(part.split(":", 1) for part in given.split(","))["id"]
    with open(os.path.join(ROOT, "build", "lanes", lane + ".json")) as f:
        os.environ.update(json.load(f))


_enter()
