#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/: small files of the kinds the program reads.

Run from anywhere: python3 fuzz/make_corpus.py. The files are committed; this script says how they
were made and makes them again.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "月份,日期,星期,主体,邀约者,应聘者,电话号码,面试人,是否到岗,备注（未到岗原因）,录用跟踪"


def gbk(text):
    return text.encode("gb18030")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def lines(rows):
    return b"".join(gbk(row) + b"\r\n" for row in rows)


# An export as the program writes it; the second record's remark had two lines, joined by a space.
EXPORT_ROWS = [
    "3月份,2015-03-07,周六,远帆科技,小李,张三,13800000001,刘经理,是,已入职,否",
    "12月份,2015-12-28,周一,青禾物流,小王,李四,13900000002,陈主管,否,电话未接通 下周再约,是",
    "1月份,2016-01-03,周日,墨川商贸,刘经理,王五,13700000003,周经理,否,,否",
]
# Fields the writer quotes, and quotes it does not close or that text follows.
QUOTED_ROWS = [
    '3月份,2015-03-07,周六,"远帆,分公司",小李,"张""三""",138,刘经理,是,"第一行\r\n第二行",否',
    '3月份,2015/3/7,周六,"a\nb\rc",小李,李四,139,"",否,"",是',
    '3月份,2015-03-07,周六,"没有结束,小李,王五,140,刘经理,是,备注,否',
    '3月份,2015-03-07,周六,"引号"之后,小李,赵六,141,刘经理,是,备注,否,多余,字段',
]

write("csv_reader", "export.csv", lines([HEADER] + EXPORT_ROWS))
write("csv_reader", "quoted.csv", lines([HEADER] + QUOTED_ROWS))
# The import target puts the header line in front of its input itself.
write("csv_import", "export-lines.csv", lines(EXPORT_ROWS))
write("csv_import", "quoted-lines.csv", lines(QUOTED_ROWS))
write("csv_import", "updates-stored.csv",
      lines(["1月份,2015-01-05,周一,新,新,张三,13800000001,新,是,新,是",
             "1月份,2015.1.6,周二,新,新,张三,13800000002,新,否,新,否"]) + gbk("a,b"))

write("lookup_list", "entities.txt", lines(["远帆科技", "青禾物流", "", "墨川商贸"]))
write("lookup_list", "interviewers.txt", gbk("刘经理\r\n 陈主管 \r\n周经理"))

for i, date in enumerate(["2015-03-07", "2015/3/7", "2015.3.7", "2015年3月7日", "2015-03-07 14:30:00",
                          "2015/3/7 9:05", "2015-03-07T08:00", " 2015.03.07 "]):
    write("date_text", "date%d.txt" % i, date.encode("utf-8"))
