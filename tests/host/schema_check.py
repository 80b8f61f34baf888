"""Validates level data against missionkit's schema: schema_check.py SCHEMA good:FILE... bad:FILE...
Prints each file that the schema judges otherwise than expected; exit 1 when there is one."""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
wrong = 0
for arg in sys.argv[2:]:
    want, path = arg.split(":", 1)
    errors = list(validator.iter_errors(json.load(open(path))))
    if want == "good" and errors:
        e = jsonschema.exceptions.best_match(errors)
        print(f"{path}: refused at /{'/'.join(map(str, e.absolute_path))}: {e.message[:300]}")
        wrong += 1
    elif want == "bad" and not errors:
        print(f"{path}: accepted, but it is not valid level data")
        wrong += 1
sys.exit(1 if wrong else 0)
