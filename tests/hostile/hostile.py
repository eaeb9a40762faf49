"""The table of hostile cases: small crafted files that once cost far more memory or time than their
size. Each cases_*.py file beside this one registers its cases with @case; run.py makes and reads them."""

import re
from dataclasses import dataclass, field
from typing import Callable

OUTCOMES = ("any", "picture", "refused")
TOOLS = ("decodeimg", "metadump")


@dataclass(frozen=True)
class Case:
    name: str
    suffix: str
    make: Callable[[int], bytes]
    tool: str = "decodeimg"
    args: tuple = ()
    outcome: str = "any"
    message: str | None = None
    picture_budget: int = 0
    quiet_refusal: bool = False
    doc: str = field(default="", compare=False)


CASES: list[Case] = []


def case(name, suffix, *, tool="decodeimg", args=(), outcome="any", message=None, picture_budget=0,
         quiet_refusal=False):
    """Registers the decorated generator, which takes the scale (1 for the sizes the case was found at)
    and returns the file's bytes, asserting on the way that it built what it means to. A refusal must
    say why, unless quiet_refusal: the viewer drops some files without a word by design (metafiles)."""
    if not re.fullmatch(r"[a-z0-9]+(-[a-z0-9]+)*", name):
        raise ValueError(f"case name {name!r}: lower-case words joined by '-'")
    if any(c.name == name for c in CASES):
        raise ValueError(f"case {name!r} is registered twice")
    if tool not in TOOLS or outcome not in OUTCOMES or not suffix.startswith("."):
        raise ValueError(f"case {name!r}: tool {tool!r}, outcome {outcome!r} or suffix {suffix!r} unknown")

    def register(make):
        CASES.append(Case(name, suffix, make, tool, tuple(args), outcome, message, picture_budget, quiet_refusal,
                          " ".join((make.__doc__ or "").split())))
        return make

    return register
